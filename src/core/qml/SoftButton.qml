import QtQuick
import Velunt.Core

// A filled pill button in the palette's primary colour: icon and label (cut
// with an ellipsis). Mouse, Space and Enter press it; each press plays the tap
// feedback first, through the appearance that owns it.
Item {
    id: button

    required property palette colors
    required property AppearanceStore feedback
    property string label
    property string icon

    signal pressed()

    readonly property color onPrimary: colors.dark ? colors.background : "#ffffff"

    function activate() {
        feedback.playHaptic("tap")
        pressed()
    }

    readonly property real glyphSpace: icon !== "" ? 20 + 8 : 0

    implicitWidth: glyphSpace + labelText.implicitWidth + 40
    implicitHeight: 44
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.focusable: true
    Accessible.onPressAction: activate()
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Rectangle {
        id: fill

        anchors.fill: parent
        radius: height / 2
        color: button.colors.primary

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.onPrimary
            opacity: tap.pressed ? 0.16 : hover.hovered ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: button.colors.primary
        visible: button.activeFocus
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 8

        VeluntGlyph {
            anchors.verticalCenter: parent.verticalCenter
            icon: button.icon
            size: 20
            visible: button.icon !== ""
            color: button.onPrimary
        }

        Text {
            id: labelText

            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, button.width - 40 - button.glyphSpace))
            text: button.label
            elide: Text.ElideRight
            color: button.onPrimary
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }

    TapHandler {
        id: tap

        // The press is taken: a tap on a control over this one (a dialog's
        // button) never reaches it, and none on it reaches what lies beneath.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.activate()
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
}
