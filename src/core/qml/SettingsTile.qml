import QtQuick
import Velunt.Core
import Velunt.Controls

// A settings entry: icon in the primary colour, title, subtitle and a chevron.
// Tapping (or Space and Enter) runs activated; a tile nobody listens to does nothing.
Item {
    id: tile

    required property palette colors
    required property real cornerRadius
    property string icon
    property string title
    property string subtitle

    signal activated()

    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: activated()
    Keys.onSpacePressed: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    Rectangle {
        anchors.fill: parent
        radius: tile.cornerRadius
        color: Qt.alpha(tile.colors.primary, hover.hovered ? 0.10 : 0.05)
        border.width: tile.activeFocus ? 2 : 0
        border.color: tile.colors.primary
    }

    VeluntGlyph {
        id: glyph

        x: 14
        anchors.verticalCenter: parent.verticalCenter
        icon: tile.icon
        size: 24
        color: tile.colors.primary
    }

    Column {
        id: texts

        anchors.left: glyph.right
        anchors.leftMargin: 14
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: tile.title
            elide: Text.ElideRight
            color: tile.colors.text
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
        Text {
            width: parent.width
            text: tile.subtitle
            elide: Text.ElideRight
            visible: text !== ""
            color: Qt.alpha(tile.colors.text, 0.62)
            font.pixelSize: 13
        }
    }

    VeluntGlyph {
        id: chevron

        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: "chevron_right"
        size: 22
        color: Qt.alpha(tile.colors.text, 0.5)
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: tile.activated()
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
}
