import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velunt.Core

// Asks for the reason of an incident bundle (up to 500 characters, counted)
// and the staff member's 2FA code, then has the service assemble the bundle.
// The fields live as long as the dialog; "Skip" sends nothing.
Dialog {
    id: dialog

    objectName: "incidentBundleDialog"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property int reasonLimit: 500

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 460, 460)
    modal: true
    title: texts.incidentCreate
    Material.theme: appState.appearance.palette.dark ? Material.Dark : Material.Light
    Material.accent: appState.appearance.palette.primary
    Material.background: appState.appearance.palette.surface
    onAccepted: appState.admin.incident.startCreateIncidentBundle(reason.text, code.text)
    onOpened: reason.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        TextField {
            id: reason

            objectName: "incidentReason"
            Layout.fillWidth: true
            placeholderText: dialog.texts.incidentReason
            maximumLength: dialog.reasonLimit
            Accessible.name: placeholderText
        }
        Label {
            objectName: "incidentReasonCounter"
            Layout.alignment: Qt.AlignRight
            text: reason.length + "/" + dialog.reasonLimit
            opacity: 0.62
            font.pixelSize: 12
        }
        TextField {
            id: code

            objectName: "incidentTotp"
            Layout.fillWidth: true
            placeholderText: dialog.texts.incidentTotp
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            Accessible.name: placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "incidentSkip"
            text: dialog.texts.skip
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            objectName: "incidentConfirm"
            text: dialog.texts.incidentCreate
            highlighted: true
            onClicked: dialog.accept()
        }
    }
}
