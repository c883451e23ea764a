pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// The worker queue: its counts, the three repairs and the first failure
// groups; the details button opens every group and the recent tasks.
ConsoleFrame {
    id: panel

    objectName: "workerPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var worker: appState.admin.worker

    function showWorkerDiagnosticsSheet() {
        const sheet = diagnosticsSheet.createObject(panel, { "appState": panel.appState }) as WorkerDiagnosticsSheet
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }
    // An action runs only while the console is free.
    function act(start) {
        if (!worker.workerBusy)
            start()
    }

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: colors.secondary
    icon: "engineering"
    title: texts.workerOps
    subtitle: texts.workerDiagnostics
    busy: worker.workerBusy
    notice: worker.workerNotice
    refreshText: texts.refresh
    onRefresh: worker.startRefresh(false)
    Component.onCompleted: worker.startRefresh(true)

    headerButtons: [
        ConsoleIconButton {
            objectName: "workerDetailsButton"
            colors: panel.colors
            glyph: "list_alt"
            tip: panel.texts.details
            onClicked: panel.showWorkerDiagnosticsSheet()
        }
    ]

    Flow {
        width: parent.width
        spacing: 8

        WorkerMetricChip {
            label: panel.texts.workerPending
            value: panel.worker.workerPending
            color: panel.colors.primary
        }
        WorkerMetricChip {
            label: panel.texts.workerRunning
            value: panel.worker.workerRunning
            color: panel.colors.secondary
        }
        WorkerMetricChip {
            label: panel.texts.workerRecoverable
            value: panel.worker.workerRecoverableFailed
            color: AdminViewRules.teal
        }
        WorkerMetricChip {
            label: panel.texts.workerBlocked
            value: panel.worker.workerBlockedFailed
            color: AdminViewRules.deepOrange
        }
        WorkerMetricChip {
            label: panel.texts.workerQuarantined
            value: panel.worker.workerQuarantined
            color: AdminViewRules.redAccent
        }
    }

    Flow {
        width: parent.width
        spacing: 8

        SoftButton {
            objectName: "retryRecoverableButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "replay"
            label: panel.texts.retryRecoverable
            onPressed: panel.act(() => panel.worker.startRetryRecoverableWorkerTasks())
        }
        SoftButton {
            objectName: "quarantineBlockedButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "block"
            label: panel.texts.quarantineBlocked
            onPressed: panel.act(() => panel.worker.startQuarantineUnrecoverableWorkerTasks())
        }
        SoftButton {
            objectName: "releaseStaleButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "lock_open"
            label: panel.texts.releaseStale
            onPressed: panel.act(() => panel.worker.startReleaseStaleWorkerLocks())
        }
    }

    Text {
        visible: panel.worker.workerDiagnosticGroups.count > 0
        text: panel.texts.workerDiagnostics
        color: panel.colors.text
        font.pixelSize: 14
        font.weight: Font.Black
    }
    Repeater {
        objectName: "workerGroupRows"
        model: panel.worker.workerDiagnosticGroups

        WorkerDiagnosticGroupRow {
            required property int index
            
            objectName: "workerGroup" + index
            required property workerDiagnosticGroup modelData

            width: panel.width - 28
            visible: index < 3
            colors: panel.colors
            texts: panel.texts
            group: modelData
        }
    }

    Component {
        id: diagnosticsSheet

        WorkerDiagnosticsSheet {}
    }
}
