import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls

// Two-factor sign-in: set-up with the current password, the secret (selectable,
// to copy into an authenticator) and its URI while set-up waits, then enable
// with a code; disable with a code and the password. The fields keep what was
// typed after an operation.
Rectangle {
    id: box

    objectName: "twoFactorControls"

    required property palette colors
    required property real cornerRadius
    required property SecurityStore security

    readonly property bool enabledNow: security.twoFactorEnabled
    readonly property color tone: enabledNow ? security.riskColor("normal", colors.primary)
                                             : security.riskColor("elevated", colors.primary)

    implicitHeight: content.height + 28
    radius: Math.min(cornerRadius, 18)
    color: Qt.alpha(tone, 0.08)
    border.width: 1
    border.color: Qt.alpha(tone, 0.45)
    Behavior on color { ColorAnimation { duration: 240 } }
    Material.accent: colors.primary

    Column {
        id: content

        x: 14
        y: 14
        width: box.width - 28
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, status.implicitHeight)

            VeluntGlyph {
                id: glyph

                icon: "password"
                size: 22
                color: box.tone
            }
            Text {
                id: titleText

                anchors.left: glyph.right
                anchors.leftMargin: 10
                anchors.right: status.left
                anchors.rightMargin: 8
                text: "Two-factor authentication"
                elide: Text.ElideRight
                color: box.colors.text
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            BadgePill {
                id: status

                objectName: "twoFactorStatus"
                anchors.right: parent.right
                text: box.enabledNow ? "ENABLED" : "OFF"
                color: box.tone
            }
        }

        TextEdit {
            objectName: "totpSecret"
            width: parent.width
            visible: box.security.hasTotpSetup
            text: box.security.totpSetup.secret
            readOnly: true
            selectByMouse: true
            color: box.colors.text
            font.family: "monospace"
            font.pixelSize: 15
            Accessible.name: "TOTP secret"
        }
        Text {
            objectName: "totpUri"
            width: parent.width
            visible: box.security.hasTotpSetup
            text: box.security.totpSetup.uri
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Qt.alpha(box.colors.text, 0.55)
            font.pixelSize: 11
        }

        TextField {
            id: passwordField

            objectName: "twoFactorPassword"
            width: parent.width
            placeholderText: "Current password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            enabled: !box.security.credentialsBusy
            Accessible.name: placeholderText
        }

        Row {
            width: parent.width
            spacing: 8

            TextField {
                id: codeField

                objectName: "twoFactorCode"
                width: parent.width - action.width - parent.spacing
                placeholderText: "TOTP code"
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: !box.security.credentialsBusy
                Accessible.name: placeholderText
            }
            PillButton {
                id: action

                objectName: "twoFactorAction"
                anchors.verticalCenter: parent.verticalCenter
                colors: box.colors
                text: box.enabledNow ? "Disable" : box.security.hasTotpSetup ? "Enable" : "Setup"
                filled: !box.enabledNow
                enabled: !box.security.credentialsBusy
                onClicked: {
                    if (box.enabledNow)
                        box.security.startDisableTwoFactor(codeField.text, passwordField.text)
                    else if (box.security.hasTotpSetup)
                        box.security.startEnableTwoFactor(codeField.text)
                    else
                        box.security.startBeginTwoFactorSetup(passwordField.text)
                }
            }
        }

        ProgressBar {
            width: parent.width
            height: 3
            indeterminate: true
            visible: box.security.credentialsBusy
        }
    }
}
