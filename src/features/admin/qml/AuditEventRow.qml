import QtQuick
import Velunt.Core
import Velunt.Admin

// One audit entry: what was done and by whom, then its first details (or its target).
Item {
    id: row

    required property palette colors
    required property auditEvent event
    property string systemName

    implicitHeight: lines.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: headline.text + ", " + detail.text

    RowDot {
        y: 5
        color: row.colors.tertiary
    }

    Column {
        id: lines

        x: 20
        width: row.width - 20
        spacing: 2

        Text {
            id: headline

            width: parent.width
            text: AdminViewRules.auditHeadline(row.event, row.systemName)
            elide: Text.ElideRight
            color: row.colors.text
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        Text {
            id: detail

            width: parent.width
            text: AdminViewRules.auditDetailsLine(row.event)
            elide: Text.ElideRight
            color: Qt.alpha(row.colors.text, 0.62)
            font.pixelSize: 12
        }
    }
}
