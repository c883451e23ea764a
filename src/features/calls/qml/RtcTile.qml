import QtQuick
import Velunt.Core
import Velunt.Calls

// One video: the renderer's frames over black, cut to the tile's rounded
// corners, with a label in the corner.
Rectangle {
    id: tile

    required property real cornerRadius
    required property RtcVideoRenderer renderer
    property string label
    property bool mirror: false

    radius: Math.max(14, cornerRadius - 12)
    color: Qt.rgba(0, 0, 0, 0.82)

    RtcVideoView {
        id: output

        anchors.fill: parent
        renderer: tile.renderer
        radius: tile.radius
        transform: Scale { origin.x: output.width / 2; xScale: tile.mirror ? -1 : 1 }
    }

    Rectangle {
        x: 8
        y: parent.height - height - 8
        width: caption.implicitWidth + 16
        height: caption.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.42)

        Text {
            id: caption

            anchors.centerIn: parent
            text: tile.label
            color: "#ffffff"
            font.pixelSize: 11
            font.weight: Font.Black
        }
    }
}
