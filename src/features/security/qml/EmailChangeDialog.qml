import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velunt.Core

// A new address, the code sent to it, the current password and — when
// two-factor was on as the dialog opened — a TOTP code. "Send code" keeps the
// dialog open; "Save" changes the address.
Dialog {
    id: dialog

    objectName: "emailChangeDialog"

    required property SecurityStore security
    required property var texts
    // Taken once: turning two-factor on meanwhile does not add the field.
    property bool withTotp: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 440, 440)
    modal: true
    title: "Change email"
    onAccepted: security.startChangeAccountEmail(code.text, password.text, address.text,
                                                          withTotp, totp.text)
    onOpened: address.forceActiveFocus()
    Component.onCompleted: withTotp = security.twoFactorEnabled

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: address

            objectName: "newEmail"
            Layout.fillWidth: true
            placeholderText: "New email"
            inputMethodHints: Qt.ImhEmailCharactersOnly
            Accessible.name: placeholderText
        }
        TextField {
            id: code

            objectName: "emailCode"
            Layout.fillWidth: true
            placeholderText: "Email code"
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: placeholderText
        }
        TextField {
            id: password

            objectName: "currentPassword"
            Layout.fillWidth: true
            placeholderText: "Current password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Accessible.name: placeholderText
        }
        TextField {
            id: totp

            objectName: "totpCode"
            Layout.fillWidth: true
            visible: dialog.withTotp
            placeholderText: "TOTP code"
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "sendCodeButton"
            text: "Send code"
            flat: true
            onClicked: dialog.security.startRequestEmailChangeCode(address.text)
        }
        Button {
            objectName: "skipButton"
            text: dialog.texts.skip
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            objectName: "saveButton"
            text: "Save"
            highlighted: true
            onClicked: dialog.accept()
        }
    }
}
