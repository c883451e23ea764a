import QtQuick
import QtQuick.Controls
import Velunt

// A secondary pill button: outlined and labelled in the palette's primary
// colour, faded while disabled. Mouse, Space and Enter press it.
AbstractButton {
    id: button

    required property VeluntState appState

    readonly property color primary: appState.appearance.palette.primary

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
        color: Qt.alpha(button.primary, button.pressed ? 0.18 : button.hovered ? 0.09 : 0)
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? button.primary : Qt.alpha(button.primary, 0.55)
    }

    contentItem: Text {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.primary
        font.pixelSize: 14
        font.weight: Font.Bold
    }
}
