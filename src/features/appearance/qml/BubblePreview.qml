import QtQuick

// A message bubble in miniature: a 94 × 30 pill with the bubble's gradient and
// a short bar for its text, at the right for own messages, else at the left.
Item {
    id: preview

    property color start
    property color end
    property bool outgoing: false
    property color barColor

    implicitWidth: 94
    implicitHeight: 30
    Accessible.ignored: true

    Rectangle {
        x: preview.outgoing ? preview.width - width : 0
        width: 94
        height: 30
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: preview.start }
            GradientStop { position: 1; color: preview.end }
        }

        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 4
            radius: 2
            color: Qt.alpha(preview.barColor, 0.72)
        }
    }
}
