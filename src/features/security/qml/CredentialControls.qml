import QtQuick
import QtQuick.Controls
import Velunt

// Opens the password and e-mail change dialogs; a fresh dialog each time, so
// nothing typed in one stays for the next.
Flow {
    id: controls

    objectName: "credentialControls"

    required property VeluntState appState

    function showPasswordChangeDialog() {
        const dialog = passwordDialog.createObject(controls, { "appState": appState }) as PasswordChangeDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    function showEmailChangeDialog() {
        const dialog = emailDialog.createObject(controls, { "appState": appState }) as EmailChangeDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    spacing: 8

    Button {
        objectName: "changePassword"
        text: "Change password"
        flat: true
        enabled: !controls.appState.security.credentialsBusy
        Accessible.name: text
        onClicked: controls.showPasswordChangeDialog()
    }
    Button {
        objectName: "changeEmail"
        text: "Change email"
        flat: true
        enabled: !controls.appState.security.credentialsBusy
        Accessible.name: text
        onClicked: controls.showEmailChangeDialog()
    }

    Component {
        id: passwordDialog

        PasswordChangeDialog {}
    }
    Component {
        id: emailDialog

        EmailChangeDialog {}
    }
}
