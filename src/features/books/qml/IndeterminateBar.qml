import QtQuick

// A pill-shaped bar whose segment sweeps across while running: work of
// unknown length.
Rectangle {
    id: bar

    property bool running
    property color fillColor: "black"

    implicitHeight: 8
    height: 8
    radius: height / 2
    clip: true
    Accessible.role: Accessible.ProgressBar
    color: Qt.alpha(fillColor, 0.16)

    Rectangle {
        id: sweep

        width: bar.width / 3
        height: bar.height
        radius: bar.radius
        color: bar.fillColor

        NumberAnimation on x {
            from: -sweep.width
            to: bar.width
            duration: 1100
            loops: Animation.Infinite
            // Not while hidden (a destination left behind), where it would keep the window drawing.
            running: bar.running && bar.visible
        }
    }
}
