import QtQuick
import Velunt

// The settings entry of password recovery: opens a fresh recovery sheet and
// says "Password changed" once a reset went through.
SettingsTile {
    id: tile

    objectName: "passwordResetTile"

    function openSheet() {
        const sheet = resetSheet.createObject(tile, { "appState": tile.appState }) as PasswordResetSheet
        sheet.passwordReset.connect(() => snackBar.show("Password changed"))
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    icon: "password"
    title: "Forgot password"
    subtitle: "Email code • new password • confirm"
    onActivated: openSheet()

    Component {
        id: resetSheet

        PasswordResetSheet {}
    }

    VeluntSnackBar {
        id: snackBar

        appState: tile.appState
        spaceBelow: 96
    }
}
