pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Admin

// The audit trail: the busiest action, the totals and the five newest entries.
ConsoleFrame {
    id: panel

    objectName: "auditPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var audit: appState.admin.audit

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: colors.tertiary
    icon: "fact_check"
    title: texts.auditTrail
    subtitle: audit.auditLeadingAction !== "" ? audit.auditLeadingAction : texts.recentEvents
    busy: audit.auditBusy
    notice: audit.auditNotice
    refreshText: texts.refresh
    onRefresh: audit.startRefresh(false)
    Component.onCompleted: audit.startRefresh(true)

    Flow {
        width: parent.width
        spacing: 8

        WorkerMetricChip {
            label: panel.texts.auditTotal
            value: panel.audit.auditTotal
            color: panel.colors.tertiary
        }
        WorkerMetricChip {
            label: panel.texts.auditLast24h
            value: panel.audit.auditLast24h
            color: panel.colors.primary
        }
    }

    Repeater {
        objectName: "auditRows"
        model: panel.audit.auditEvents

        AuditEventRow {
            required property int index
            
            objectName: "auditRow" + index
            required property auditEvent modelData

            width: panel.width - 28
            visible: index < 5
            colors: panel.colors
            event: modelData
            systemName: panel.texts.system
        }
    }
}
