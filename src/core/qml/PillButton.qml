import QtQuick
import QtQuick.Controls
import Velunt.Core

// A pill button in the palette's primary colour: outlined for secondary
// actions, filled for the main one; faded while disabled. Mouse, Space and
// Enter press it.
AbstractButton {
    id: button

    required property palette colors
    property bool filled: false

    readonly property color primary: colors.primary
    // Dark palettes have a light primary: the label takes the page colour.
    readonly property color onPrimary: colors.dark ? colors.background : "#ffffff"

    implicitWidth: implicitContentWidth + 32
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: height / 2
        color: button.filled ? Qt.lighter(button.primary, button.pressed ? 0.9 : button.hovered ? 1.06 : 1)
                             : Qt.alpha(button.primary, button.pressed ? 0.18 : button.hovered ? 0.09 : 0)
        border.width: button.visualFocus ? 2 : button.filled ? 0 : 1
        border.color: button.visualFocus ? button.colors.text : Qt.alpha(button.primary, 0.55)
    }

    contentItem: Text {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.filled ? button.onPrimary : button.primary
        font.pixelSize: 14
        font.weight: Font.Bold
    }
}
