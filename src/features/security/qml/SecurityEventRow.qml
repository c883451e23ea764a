import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// One security event: its type as words, severity, address prefix and time,
// and an acknowledge button until it is acknowledged.
Item {
    id: row

    objectName: "eventRow_" + modelData.id

    required property palette colors
    required property real cornerRadius
    required property SecurityStore security
    required property var modelData

    readonly property color tone: security.severityColor(modelData.severity,
        colors.primary, colors.secondary)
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
            color: row.colors.text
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
