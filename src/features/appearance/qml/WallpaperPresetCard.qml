import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velunt.Core
import Velunt.Controls

// A wallpaper preset as a tile: its four colours as a diagonal gradient, its
// icon at the top and its label at the bottom. The chosen tile has a 3-wide
// primary border. The app wallpaper picker uses the defaults; the chat
// wallpaper picker sets its own size, colours and border.
AbstractButton {
    id: card

    required property palette colors
    required property real cornerRadius
    required property var preset
    property bool selected: false
    property real idleBorderWidth: 1
    property color idleBorderColor: Qt.alpha(colors.primary, 0.08)
    property color iconColor: selected ? colors.primary : "white"
    property color labelColor: colors.dark ? "white" : "#20263a"
    property int animationDuration: 240

    readonly property real radius: Math.min(cornerRadius, width / 2, height / 2)

    implicitWidth: 136
    implicitHeight: 132
    padding: 10
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.RadioButton
    Accessible.name: preset.label
    Accessible.checkable: true
    Accessible.checked: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // The tile's rounded shape: the gradient below is drawn through it.
    Rectangle {
        id: shape

        width: card.width
        height: card.height
        radius: card.radius
        visible: false
    }

    background: Item {
        LinearGradient {
            anchors.fill: parent
            source: shape
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: card.preset.colors[0] }
                GradientStop { position: 1 / 3; color: card.preset.colors[1] }
                GradientStop { position: 2 / 3; color: card.preset.colors[2] }
                GradientStop { position: 1; color: card.preset.colors[3] }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Qt.alpha("white", card.pressed ? 0.16 : card.hovered ? 0.08 : 0)
            border.width: card.selected ? 3 : card.visualFocus ? 2 : card.idleBorderWidth
            border.color: card.selected || card.visualFocus ? card.colors.primary : card.idleBorderColor

            Behavior on border.width { NumberAnimation { duration: card.animationDuration } }
            Behavior on border.color { ColorAnimation { duration: card.animationDuration } }
        }
    }

    contentItem: Item {
        VeluntGlyph {
            icon: card.preset.icon
            size: 30
            color: card.iconColor
            // A faint shade under white marks keeps them visible on pale presets.
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.16)

            Behavior on color { ColorAnimation { duration: card.animationDuration } }
        }

        Text {
            anchors.bottom: parent.bottom
            width: parent.width
            text: card.preset.label
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: card.labelColor
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, card.labelColor.hslLightness > 0.6 ? 0.22 : 0)
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }
}
