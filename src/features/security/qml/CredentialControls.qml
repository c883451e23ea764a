import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// Opens the password and e-mail change dialogs; a fresh dialog each time, so
// nothing typed in one stays for the next.
Flow {
    id: controls

    objectName: "credentialControls"

    required property palette colors
    required property SecurityStore security
    required property var texts

    function showPasswordChangeDialog() {
        const dialog = passwordDialog.createObject(controls, { "security": security, "texts": texts }) as PasswordChangeDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    function showEmailChangeDialog() {
        const dialog = emailDialog.createObject(controls, { "security": security, "texts": texts }) as EmailChangeDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    spacing: 8

    PillButton {
        objectName: "changePassword"
        colors: controls.colors
        text: "Change password"
        enabled: !controls.security.credentialsBusy
        onClicked: controls.showPasswordChangeDialog()
    }
    PillButton {
        objectName: "changeEmail"
        colors: controls.colors
        text: "Change email"
        enabled: !controls.security.credentialsBusy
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
