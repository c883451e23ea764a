import QtQuick
import Velunt.Core
import Velunt.Controls

// The settings entry of password recovery: opens a fresh recovery sheet and
// says "Password changed" once a reset went through.
SettingsTile {
    id: tile

    objectName: "passwordResetTile"

    // The recovery sheet is opened with the whole state, like every sheet.
    required property VeluntState appState

    function openSheet() {
        const sheet = resetSheet.createObject(tile, { "appState": tile.appState }) as PasswordResetSheet
        sheet.passwordReset.connect(() => snackBar.show("Password changed"))
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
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

        colors: tile.appState.appearance.palette
        cornerRadius: tile.appState.appearance.cornerRadius
        spaceBelow: 96
    }
}
