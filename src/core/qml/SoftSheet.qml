import QtQuick
import Velunt.Core

// The body of a bottom sheet: a surface card 14 in from the edges, its content
// 18 in from the card's edges.
Item {
    id: sheet

    required property palette colors
    required property real cornerRadius
    default property alias content: body.data

    implicitWidth: body.implicitWidth + 2 * (14 + 18)
    implicitHeight: body.height + 2 * (14 + 18)

    SoftDecoration {
        anchors.fill: parent
        anchors.margins: 14
        colors: sheet.colors
        cornerRadius: sheet.cornerRadius
    }

    Column {
        id: body

        x: 14 + 18
        y: 14 + 18
        width: sheet.width - 2 * (14 + 18)
        spacing: 12
    }
}
