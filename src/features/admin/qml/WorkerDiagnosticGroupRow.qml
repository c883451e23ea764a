import QtQuick
import Velunt.Core
import Velunt.Admin

// One failure group: its category and count, its first task kind (or what
// to do about it), and whether a retry can help, in the group's colour.
Item {
    id: row

    required property palette colors
    // Read untyped: the QML tools know no 64-bit integers.
    required property var group
    property var texts

    readonly property color tint: group.recoverable ? AdminViewRules.teal : AdminViewRules.deepOrange

    implicitHeight: Math.max(lines.implicitHeight, verdict.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: headline.text + ", " + detail.text + ", " + verdict.text

    RowDot {
        y: 5
        color: row.tint
    }

    Column {
        id: lines

        x: 20
        width: row.width - 20 - verdict.width - 8
        spacing: 2

        Text {
            id: headline

            width: parent.width
            text: row.group.category + " • " + row.group.count
            elide: Text.ElideRight
            color: row.colors.text
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        Text {
            id: detail

            objectName: "groupDetail"
            width: parent.width
            text: AdminViewRules.groupDetail(row.group)
            elide: Text.ElideRight
            color: Qt.alpha(row.colors.text, 0.62)
            font.pixelSize: 12
        }
    }

    Text {
        id: verdict

        anchors.right: parent.right
        y: 2
        text: row.group.recoverable ? row.texts.workerRecoverable : row.texts.workerBlocked
        color: row.tint
        font.pixelSize: 12
        font.weight: Font.Black
    }
}
