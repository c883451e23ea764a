pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The account's settings: privacy and security (each refreshes its panel),
// password recovery, permissions, the interface language, the staff badge
// switch, and signing out after a confirmation.
SoftPanel {
    id: panel

    objectName: "settingsPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: "Settings"

    SettingsTile {
        objectName: "privacyTile"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "visibility"
        title: panel.texts.privacy
        subtitle: panel.texts.privacySubtitle
        onActivated: panel.appState.security.startRefreshPrivacy()
    }
    SettingsTile {
        objectName: "securityTile"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "lock"
        title: panel.texts.security
        subtitle: "Email • password • 2FA • devices"
        onActivated: panel.appState.security.startRefreshSecurity()
    }
    PasswordResetTile {
        width: parent.width
        appState: panel.appState
    }
    SettingsTile {
        objectName: "permissionsTile"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "verified_user"
        title: panel.texts.permissions
        subtitle: "Camera • files • notifications • mic"
    }

    Item {
        width: parent.width
        height: language.height

        Text {
            anchors.left: parent.left
            anchors.right: language.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Language"
            elide: Text.ElideRight
            color: panel.appState.appearance.palette.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        SegmentedChoice {
            id: language

            objectName: "languageChoice"
            anchors.right: parent.right
            width: Math.min(parent.width * 0.6, 220)
            colors: panel.appState.appearance.palette
            feedback: panel.appState.appearance
            current: panel.appState.session.language
            options: [
                { "value": "ru", "label": "RU" },
                { "value": "en", "label": "EN" }
            ]
            onChosen: (value) => panel.appState.session.setLanguage(value)
        }
    }

    SwitchRow {
        objectName: "adminPrefix"
        width: parent.width
        visible: panel.appState.account.staff
        colors: panel.colors
        title: "Admin prefix"
        checked: panel.appState.account.adminPrefixVisible
        onToggled: (value) => panel.appState.account.toggleAdminPrefix(value)
    }

    SettingsTile {
        objectName: "signOutTile"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "logout"
        title: "Sign out"
        subtitle: "End this device's session"
        onActivated: confirmSignOut.open()
    }

    Dialog {
        id: confirmSignOut

        objectName: "signOutDialog"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: 360
        modal: true
        title: "Sign out"
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: panel.appState.startSignOut()

        Label {
            width: 312
            text: "Sign out of Velunt on this device? Your data stays on the server."
            wrapMode: Text.Wrap
        }
    }
}
