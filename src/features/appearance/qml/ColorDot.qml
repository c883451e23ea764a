import QtQuick

// A filled 26 × 26 circle of one colour, 3 clear at its left and right.
Item {
    id: dot

    property color color: "transparent"

    implicitWidth: 32
    implicitHeight: 26
    Accessible.ignored: true

    Rectangle {
        x: 3
        width: 26
        height: 26
        radius: 13
        color: dot.color
    }
}
