import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// One device session: current or not, its risk (or REVOKED), where and when it
// was seen, and a revoke button for the other live sessions.
Rectangle {
    id: row

    objectName: "deviceRow_" + modelData.id

    required property palette colors
    required property real cornerRadius
    required property SecurityStore security
    required property var modelData

    readonly property color tone: security.riskColor(modelData.riskLevel, colors.primary)
    readonly property string details: {
        const parts = []
        if (modelData.ipAddress !== "")
            parts.push(modelData.ipAddress)
        const seen = security.formatSecurityTime(modelData.lastSeenAt !== "" ? modelData.lastSeenAt : modelData.createdAt)
        if (seen !== "")
            parts.push(seen)
        const agent = security.compactUserAgent(modelData.userAgent)
        if (agent !== "")
            parts.push(agent)
        return parts.length > 0 ? parts.join(" - ") : "No fingerprint details yet"
    }

    implicitHeight: content.implicitHeight + 24
    radius: Math.min(cornerRadius, 18)
    color: Qt.alpha(tone, modelData.revoked ? 0.04 : 0.09)
    border.width: 1
    border.color: Qt.alpha(tone, 0.5)
    Behavior on color { ColorAnimation { duration: 240 } }
    Accessible.role: Accessible.ListItem
    Accessible.name: title.text + ", " + badge.text

    VeluntGlyph {
        id: glyph

        x: 12
        y: 12
        icon: row.modelData.current ? "verified_user" : "devices"
        size: 24
        color: row.tone
    }

    Column {
        id: content

        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: revoke.visible ? revoke.left : parent.right
        anchors.rightMargin: 12
        y: 12
        spacing: 4

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, badge.implicitHeight)

            Text {
                id: title

                anchors.left: parent.left
                anchors.right: badge.left
                anchors.rightMargin: 8
                text: row.modelData.current ? "Current device" : "Device session"
                elide: Text.ElideRight
                color: row.colors.text
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            BadgePill {
                id: badge

                objectName: "deviceBadge"
                anchors.right: parent.right
                text: row.modelData.revoked ? "REVOKED" : row.modelData.riskLevel.toUpperCase()
                color: row.modelData.revoked ? "#9e9e9e" : row.tone
            }
        }
        Text {
            objectName: "deviceDetails"
            width: parent.width
            text: row.details
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Qt.alpha(row.colors.text, 0.7)
            font.pixelSize: 13
        }
        Text {
            width: parent.width
            visible: row.modelData.riskReasons.length > 0
            text: row.modelData.riskReasons.slice(0, 2).join(", ")
            elide: Text.ElideRight
            color: row.tone
            font.pixelSize: 13
        }
    }

    RoundButton {
        id: revoke

        objectName: "revokeDevice"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.modelData.current && !row.modelData.revoked
        enabled: !row.security.securityBusy
        flat: true
        ToolTip.visible: hovered
        ToolTip.text: "Revoke device"
        Accessible.name: "Revoke device"
        onClicked: row.security.startRevokeDeviceSession(row.modelData.id)

        contentItem: VeluntGlyph {
            icon: "block"
            size: 22
            color: row.tone
        }
    }
}
