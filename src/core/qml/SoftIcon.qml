import QtQuick

// An icon in a soft circle of its tint (the palette's primary colour); heads
// panels and page titles.
Rectangle {
    id: softIcon

    required property color tint
    property string icon

    implicitWidth: 46
    implicitHeight: 46
    radius: width / 2
    color: Qt.alpha(tint, 0.14)
    Accessible.ignored: true

    VeluntGlyph {
        anchors.centerIn: parent
        icon: softIcon.icon
        color: softIcon.tint
    }
}
