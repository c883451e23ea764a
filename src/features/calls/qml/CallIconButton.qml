import QtQuick
import QtQuick.Controls
import Velunt.Controls

// A round icon button of the call strip: tonal in its tint (the palette's
// primary colour), or filled in a given colour.
Rectangle {
    id: button

    required property color tint
    property string icon
    property string tooltip
    property color fill: Qt.alpha(tint, 0.16)
    property color glyphColor: tint

    signal pressed()

    implicitWidth: 44
    implicitHeight: 44
    radius: width / 2
    color: fill
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: pressed()
    Keys.onSpacePressed: pressed()

    VeluntGlyph {
        anchors.centerIn: parent
        icon: button.icon
        size: 22
        color: button.glyphColor
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.pressed()
    }

    ToolTip.visible: hover.hovered && button.tooltip !== ""
    ToolTip.text: button.tooltip
}
