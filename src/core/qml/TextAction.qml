import QtQuick

// A flat text button in its tint (the palette's primary colour), with an
// optional icon in front.
// Mouse, Space and Enter press it.
Item {
    id: action

    required property color tint
    property string text
    property string glyph

    signal clicked()

    readonly property real glyphSpace: glyph !== "" ? 18 + 6 : 0

    implicitWidth: glyphSpace + label.implicitWidth + 24
    implicitHeight: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: clicked()
    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.alpha(action.tint, tap.pressed ? 0.18 : hover.hovered ? 0.09 : 0)
        border.width: action.activeFocus ? 2 : 0
        border.color: action.tint
    }

    Row {
        anchors.centerIn: parent
        spacing: 6

        VeluntGlyph {
            anchors.verticalCenter: parent.verticalCenter
            icon: action.glyph
            size: 18
            visible: action.glyph !== ""
            color: action.tint
        }

        Text {
            id: label

            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, action.width - 24 - action.glyphSpace))
            text: action.text
            elide: Text.ElideRight
            color: action.tint
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }

    TapHandler {
        id: tap

        // The press is taken: a tap on a control over this one (a dialog's
        // button) never reaches it, and none on it reaches what lies beneath.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: action.clicked()
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
}
