import QtQuick
import Velunt.Core
import Velunt.Calls

// One video: the renderer's frames over black, cut to the tile's rounded
// corners, with a label in the corner and, while there is one, the state of
// its connection in the middle.
Rectangle {
    id: tile

    required property real cornerRadius
    required property RtcVideoRenderer renderer
    property string label
    property bool mirror: false
    property string status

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
        objectName: "tileStatus"
        visible: tile.status !== ""
        anchors.centerIn: parent
        width: Math.min(tile.width - 16, statusText.implicitWidth + 20)
        height: statusText.implicitHeight + 10
        radius: height / 2
        // Darker than the label's pill: it may lie over the last picture.
        color: Qt.rgba(0, 0, 0, 0.62)

        Text {
            id: statusText

            objectName: "tileStatusText"
            anchors.centerIn: parent
            width: parent.width - 20
            horizontalAlignment: Text.AlignHCenter
            text: tile.status
            elide: Text.ElideRight
            color: "#ffffff"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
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
