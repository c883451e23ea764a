pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// Realtime delivery: the outbox's counts, its three repairs and the four
// newest events.
ConsoleFrame {
    id: panel

    objectName: "outboxPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var outbox: appState.admin.outbox

    // An action runs only while the console is free.
    function act(start) {
        if (!outbox.outboxBusy)
            start()
    }

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: colors.primary
    icon: "bolt"
    title: texts.outboxOps
    subtitle: outbox.outboxLeadingType !== "" ? outbox.outboxLeadingType : texts.recentEvents
    busy: outbox.outboxBusy
    notice: outbox.outboxNotice
    refreshText: texts.refresh
    onRefresh: outbox.startRefresh(false)
    Component.onCompleted: outbox.startRefresh(true)

    Flow {
        width: parent.width
        spacing: 8

        WorkerMetricChip {
            label: panel.texts.outboxPending
            value: panel.outbox.outboxPending
            color: panel.colors.primary
        }
        WorkerMetricChip {
            label: panel.texts.outboxDelayed
            value: panel.outbox.outboxDelayed
            color: panel.colors.secondary
        }
        WorkerMetricChip {
            label: panel.texts.outboxLocked
            value: panel.outbox.outboxLocked
            color: AdminViewRules.darkAmber
        }
        WorkerMetricChip {
            label: panel.texts.outboxFailed
            value: panel.outbox.outboxFailed
            color: AdminViewRules.redAccent
        }
    }

    Flow {
        width: parent.width
        spacing: 8

        SoftButton {
            objectName: "retryFailedEventsButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "replay"
            label: panel.texts.retryFailedEvents
            onPressed: panel.act(() => panel.outbox.startRetryFailedOutboxTasks())
        }
        SoftButton {
            objectName: "wakePendingEventsButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "alarm"
            label: panel.texts.wakePendingEvents
            onPressed: panel.act(() => panel.outbox.startWakePendingOutboxTasks())
        }
        SoftButton {
            objectName: "releaseOutboxLocksButton"
            colors: panel.colors
            feedback: panel.appState.appearance
            icon: "lock_open"
            label: panel.texts.releaseOutboxLocks
            onPressed: panel.act(() => panel.outbox.startReleaseStaleOutboxLocks())
        }
    }

    Text {
        visible: panel.outbox.outboxEvents.count > 0
        text: panel.texts.recentEvents
        color: panel.colors.text
        font.pixelSize: 14
        font.weight: Font.Black
    }
    Repeater {
        objectName: "outboxRows"
        model: panel.outbox.outboxEvents

        OutboxEventRow {
            required property int index
            
            objectName: "outboxRow" + index
            required property outboxEvent modelData

            width: panel.width - 28
            visible: index < 4
            colors: panel.colors
            event: modelData
        }
    }
}
