import QtQuick
import Velunt.Core

// A card on the surface colour: its content stacks top to bottom, 16 from the edges.
Item {
    id: panel

    required property palette colors
    required property real cornerRadius
    default property alias content: body.data

    implicitWidth: body.implicitWidth + 32
    implicitHeight: body.height + 32

    SoftDecoration {
        anchors.fill: parent
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        animationDuration: 260
    }

    Column {
        id: body

        x: 16
        y: 16
        width: panel.width - 32
        spacing: 12
    }
}
