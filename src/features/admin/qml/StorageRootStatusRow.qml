import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// One storage root, tinted by its status: its id with the status, its free
// space and share, and its path.
Item {
    id: row

    required property palette colors
    required property real cornerRadius
    required property storageRootStatus root

    readonly property color tint: AdminViewRules.storageRootColor(root.status)

    implicitHeight: lines.implicitHeight + 20
    Accessible.role: Accessible.StaticText
    Accessible.name: root.id + ", " + root.status + ", " + space.text

    Rectangle {
        anchors.fill: parent
        radius: row.cornerRadius * 0.5
        color: Qt.alpha(row.tint, 0.10)
    }

    VeluntGlyph {
        id: glyph

        x: 10
        y: 10
        icon: row.root.usable ? "storage" : "error"
        size: 22
        color: row.tint
    }

    Column {
        id: lines

        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        spacing: 3

        Row {
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.root.id
                color: row.colors.text
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            BadgePill {
                objectName: "rootStatusBadge"
                text: row.root.status.toUpperCase()
                color: row.tint
            }
        }
        Text {
            id: space

            width: parent.width
            text: AdminViewRules.oneDecimal(row.root.freeGb) + " GB free - "
                  + AdminViewRules.oneDecimal(row.root.freePercent) + "%"
            elide: Text.ElideRight
            color: row.colors.text
            font.pixelSize: 13
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.root.path
            elide: Text.ElideMiddle
            color: Qt.alpha(row.colors.text, 0.55)
            font.pixelSize: 11
        }
    }
}
