import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velunt.Core

// The current password and the new one twice; "Save" hands them to the
// service as typed, which decides whether they are acceptable.
Dialog {
    id: dialog

    objectName: "passwordChangeDialog"

    required property SecurityStore security
    required property var texts

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    title: "Change password"
    onAccepted: security.startChangeAccountPassword(current.text, fresh.text, confirmation.text)
    onOpened: current.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: current

            objectName: "currentPassword"
            Layout.fillWidth: true
            placeholderText: "Current password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Accessible.name: placeholderText
        }
        TextField {
            id: fresh

            objectName: "newPassword"
            Layout.fillWidth: true
            placeholderText: "New password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Accessible.name: placeholderText
        }
        TextField {
            id: confirmation

            objectName: "confirmPassword"
            Layout.fillWidth: true
            placeholderText: "Confirm password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Accessible.name: placeholderText
        }
    }

    footer: DialogButtonBox {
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
