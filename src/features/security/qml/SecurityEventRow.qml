import QtQuick
import QtQuick.Controls
import Velunt

// One security event: its type as words, severity, address prefix and time,
// and an acknowledge button until it is acknowledged.
Item {
    id: row

    objectName: "eventRow_" + modelData.id

    required property VeluntState appState
    required property var modelData

    readonly property var security: appState.security
    readonly property color tone: security.severityColor(modelData.severity,
        appState.appearance.palette.primary, appState.appearance.palette.secondary)
    readonly property string details: {
        const parts = [modelData.severity.toUpperCase()]
        if (modelData.ipPrefix !== "")
            parts.push(modelData.ipPrefix)
        const created = security.formatSecurityTime(modelData.createdAt)
        if (created !== "")
            parts.push(created)
        return parts.join(" - ")
    }

    implicitHeight: Math.max(texts.implicitHeight, acknowledge.height) + 8
    Accessible.role: Accessible.ListItem
    Accessible.name: title.text

    VeluntGlyph {
        id: glyph

        anchors.verticalCenter: parent.verticalCenter
        icon: "shield"
        size: 22
        color: row.tone
    }

    Column {
        id: texts

        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: acknowledge.visible ? acknowledge.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            id: title

            objectName: "eventTitle"
            width: parent.width
            text: row.modelData.eventType.replace(/_/g, " ")
            elide: Text.ElideRight
            color: row.appState.appearance.palette.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: row.details
            elide: Text.ElideRight
            color: row.tone
            font.pixelSize: 13
        }
    }

    RoundButton {
        id: acknowledge

        objectName: "acknowledgeEvent"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.modelData.acknowledged
        flat: true
        ToolTip.visible: hovered
        ToolTip.text: "Acknowledge"
        Accessible.name: "Acknowledge"
        onClicked: row.security.startAcknowledgeSecurityEvent(row.modelData.id)

        contentItem: VeluntGlyph {
            icon: "done"
            size: 22
            color: row.tone
        }
    }
}
