import QtQuick
import Velunt.Core
import Velunt.Controls

// The soft card look of bars, panels and sheets: a fill at an opacity, the app's
// corner radius, a hairline primary border and one faint primary shadow that
// falls 10 below. The shadow is a mesh with no offscreen copy of the card, so
// many cards stay cheap to draw.
Item {
    id: decoration

    required property palette colors
    required property real cornerRadius
    property color color: colors.surface
    property real fillOpacity: 1.0
    // Fades fill, border and shadow alike, through their colours: an item's own
    // opacity would fade whatever is drawn over the decoration too.
    property real decorationOpacity: 1.0
    // Fixed duration of colour and radius changes; 0 changes at once.
    property int animationDuration: 0

    readonly property color primary: colors.primary
    readonly property real radius: Math.min(cornerRadius, width / 2, height / 2)

    SoftShadow {
        anchors.fill: fill
        anchors.topMargin: 10
        anchors.bottomMargin: -10
        glowRadius: 12
        spread: 0.1
        cornerRadius: decoration.radius + glowRadius
        color: Qt.alpha(decoration.primary, 0.08 * decoration.decorationOpacity)
        // Under a nearly opaque card the shadow cannot be seen.
        coveredRect: decoration.fillOpacity * decoration.decorationOpacity * decoration.color.a >= 0.85
            ? Qt.rect(0, -anchors.topMargin, fill.width, fill.height) : Qt.rect(0, 0, 0, 0)
        coveredRadius: fill.radius
    }

    Rectangle {
        id: fill

        anchors.fill: parent
        radius: decoration.radius
        color: Qt.alpha(decoration.color, decoration.fillOpacity * decoration.decorationOpacity)
        border.width: 1
        border.color: Qt.alpha(decoration.primary, 0.08 * decoration.decorationOpacity)

        Behavior on color {
            enabled: decoration.animationDuration > 0
            ColorAnimation { duration: decoration.animationDuration }
        }
        Behavior on radius {
            enabled: decoration.animationDuration > 0
            NumberAnimation { duration: decoration.animationDuration }
        }
    }
}
