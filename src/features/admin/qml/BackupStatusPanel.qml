import QtQuick
import Velunt.Core
import Velunt.Admin

// The backups: their state, the latest copy's age, how many copies there are,
// whether the latest was verified and holds secrets, and the first warnings.
ConsoleFrame {
    id: panel

    objectName: "backupPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var backup: appState.admin.backup

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: AdminViewRules.backupColor(backup.backupStatus, colors.secondary)
    icon: "backup"
    title: texts.backupOps
    subtitle: backup.backupStatus
    busy: backup.backupBusy
    notice: backup.backupNotice
    refreshText: texts.refresh
    onRefresh: backup.startRefresh(false)
    Component.onCompleted: backup.startRefresh(true)

    Flow {
        width: parent.width
        spacing: 8

        BackupMetricChip {
            objectName: "backupLatestChip"
            label: panel.texts.backupLatest
            value: AdminViewRules.hoursLabel(panel.backup.backupLatestAgeHours)
            color: panel.tint
        }
        BackupMetricChip {
            label: panel.texts.backupCopies
            value: String(panel.backup.backupCount)
            color: panel.colors.primary
        }
        BackupMetricChip {
            label: panel.texts.backupVerified
            value: panel.backup.backupVerified ? "yes" : "no"
            color: panel.backup.backupVerified ? AdminViewRules.teal : AdminViewRules.deepOrange
        }
        BackupMetricChip {
            objectName: "backupSecretsChip"
            visible: panel.backup.backupSecretsIncluded
            label: panel.texts.backupSecrets
            value: "included"
            color: AdminViewRules.deepPurple
        }
    }

    Text {
        objectName: "backupWarnings"
        width: parent.width
        visible: panel.backup.backupWarnings.length > 0
        text: panel.texts.backupWarnings + ": " + panel.backup.backupWarnings.slice(0, 2).join(", ")
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: panel.tint
        font.pixelSize: 13
    }
}
