pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// The administration panel of staff accounts: the support entry; from level
// 2 the server entry and the six consoles; from level 3 the console entry.
SoftPanel {
    id: panel

    objectName: "adminPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    // The account's level is a 64-bit integer, which the QML tools do not know.
    readonly property var account: appState.account
    readonly property int level: account.adminLevel

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: texts.admin

    SettingsTile {
        objectName: "supportTile"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "support_agent"
        title: panel.texts.support
        subtitle: "Quorix takeover queue"
    }
    SettingsTile {
        objectName: "adminRuntimeTile"
        visible: panel.level >= 2
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "dns"
        title: panel.texts.adminRuntime
        subtitle: "Server health • logs • storage read"
    }
    // Made only from level 2, so each console loads when it first shows.
    Repeater {
        objectName: "adminConsoles"
        model: panel.level >= 2 ? 1 : 0

        Column {
            width: panel.width - 32
            spacing: 10

            BackupStatusPanel {
                width: parent.width
                appState: panel.appState
            }
            IncidentStatusPanel {
                width: parent.width
                appState: panel.appState
            }
            AuditTrailPanel {
                width: parent.width
                appState: panel.appState
            }
            WorkerOpsPanel {
                width: parent.width
                appState: panel.appState
            }
            OutboxOpsPanel {
                width: parent.width
                appState: panel.appState
            }
            StorageAutodiscoverPanel {
                width: parent.width
                appState: panel.appState
            }
        }
    }
    SettingsTile {
        objectName: "adminConsoleTile"
        visible: panel.level >= 3
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        icon: "admin_panel_settings"
        title: panel.texts.adminConsole
        subtitle: "Staff • console • bans • logs"
    }
}
