import QtQuick
import Velunt.Core
import Velunt.Admin

// One realtime event: its type and status, its last error (or its channel),
// and its attempts of the most allowed.
Item {
    id: row

    required property palette colors
    // Read untyped: the QML tools know no 64-bit integers.
    required property var event

    implicitHeight: lines.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: headline.text + ", " + detail.text + ", " + attempts.text

    RowDot {
        y: 5
        color: AdminViewRules.outboxEventColor(row.event.status, row.colors.primary,
                                               row.colors.secondary)
    }

    Column {
        id: lines

        x: 20
        width: row.width - 20 - attempts.width - 8
        spacing: 2

        Text {
            id: headline

            width: parent.width
            text: row.event.eventType + " • " + row.event.status
            elide: Text.ElideRight
            color: row.colors.text
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        Text {
            id: detail

            width: parent.width
            text: row.event.lastError !== "" ? row.event.lastError : row.event.channel
            elide: Text.ElideRight
            color: Qt.alpha(row.colors.text, 0.62)
            font.pixelSize: 12
        }
    }

    Text {
        id: attempts

        anchors.right: parent.right
        y: 2
        text: row.event.attempts + "/" + row.event.maxAttempts
        color: Qt.alpha(row.colors.text, 0.62)
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
