import QtQuick

// A pill-shaped linear progress bar: a faint track and a fill of value (0..1).
Rectangle {
    id: bar

    property real value: 0
    property color fillColor: "black"

    implicitHeight: 8
    radius: height / 2
    color: Qt.alpha(fillColor, 0.16)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(value * 100) + "%"

    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        height: parent.height
        radius: parent.radius
        color: bar.fillColor
    }
}
