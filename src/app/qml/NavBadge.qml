import QtQuick
import Velunt.Core

// The count on a navigation item, as the text its owner gives ("99+" from 100 on).
Rectangle {
    id: badge

    required property palette colors
    property string text

    readonly property color surface: colors.surface

    // The border is drawn inside, so it adds to the text padding (5 across, 2 down).
    implicitWidth: label.implicitWidth + 10 + 2 * border.width
    implicitHeight: label.implicitHeight + 4 + 2 * border.width
    radius: height / 2
    color: colors.tertiary
    border.width: 1.4
    border.color: surface
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Behavior on color { ColorAnimation { duration: 220 } }
    Behavior on border.color { ColorAnimation { duration: 220 } }

    Text {
        id: label

        anchors.centerIn: parent
        text: badge.text
        color: badge.surface
        font.pixelSize: 9
        font.weight: Font.Black

        Behavior on color { ColorAnimation { duration: 220 } }
    }
}
