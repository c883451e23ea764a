import QtQuick
import Velunt.Core
import Velunt.Admin

// One recent task: its kind and status, and its attempts of the most allowed.
Item {
    id: row

    required property palette colors
    // Read untyped: the QML tools know no 64-bit integers.
    required property var task

    implicitHeight: Math.max(label.implicitHeight, attempts.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text + ", " + attempts.text

    RowDot {
        anchors.verticalCenter: parent.verticalCenter
        color: AdminViewRules.workerTaskColor(row.task.status, row.colors.primary,
                                              Qt.alpha(row.colors.text, 0.45))
    }
    Text {
        id: label

        x: 20
        width: row.width - 20 - attempts.width - 8
        text: row.task.kind + " • " + row.task.status
        elide: Text.ElideRight
        color: row.colors.text
        font.pixelSize: 13
    }
    Text {
        id: attempts

        anchors.right: parent.right
        text: row.task.attempts + "/" + row.task.maxAttempts
        color: Qt.alpha(row.colors.text, 0.62)
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
