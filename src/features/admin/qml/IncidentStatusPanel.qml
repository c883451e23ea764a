import QtQuick
import Velunt.Core
import Velunt.Admin

// The incident state: recent errors, bundles made, failed tasks and the
// backups as the incident view sees them; from level 3 the bundle button.
ConsoleFrame {
    id: panel

    objectName: "incidentPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var account: appState.account
    readonly property var incident: appState.admin.incident

    function showIncidentBundleDialog() {
        const dialog = bundleDialog.createObject(panel, { "appState": panel.appState }) as IncidentBundleDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: incident.incidentRecentErrorCount !== 0 ? AdminViewRules.deepOrange : AdminViewRules.teal
    icon: "report"
    title: texts.incidentOps
    subtitle: incident.incidentBundleFilename !== "" ? incident.incidentBundleFilename
                                                     : incident.incidentStatus
    busy: incident.incidentBusy
    notice: incident.incidentNotice
    refreshText: texts.refresh
    onRefresh: incident.startRefresh(false)
    Component.onCompleted: incident.startRefresh(true)

    headerButtons: [
        ConsoleIconButton {
            objectName: "incidentCreateButton"
            visible: panel.account.adminLevel >= 3
            colors: panel.colors
            glyph: "inventory_2"
            tip: panel.texts.incidentCreate
            enabled: !panel.incident.incidentBusy
            onClicked: panel.showIncidentBundleDialog()
        }
    ]

    Flow {
        width: parent.width
        spacing: 8

        WorkerMetricChip {
            label: panel.texts.incidentRecentErrors
            value: panel.incident.incidentRecentErrorCount
            color: panel.tint
        }
        WorkerMetricChip {
            label: panel.texts.incidentBundles
            value: panel.incident.incidentBundleCount
            color: panel.colors.primary
        }
        WorkerMetricChip {
            label: panel.texts.workerFailed
            value: panel.incident.incidentFailed
            color: panel.incident.incidentFailed !== 0 ? AdminViewRules.redAccent : AdminViewRules.teal
        }
        BackupMetricChip {
            label: panel.texts.backupOps
            value: panel.incident.incidentStatus
            color: panel.incident.incidentStatus === "verified" ? AdminViewRules.teal
                                                                : AdminViewRules.deepOrange
        }
    }

    Text {
        objectName: "incidentLastError"
        width: parent.width
        readonly property var errors: panel.incident.incidentRecentErrors
        visible: errors.length > 0
        text: errors.length > 0 ? errors[errors.length - 1] : ""
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: panel.tint
        font.pixelSize: 13
    }

    Component {
        id: bundleDialog

        IncidentBundleDialog {}
    }
}
