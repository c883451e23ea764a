import QtQuick
import Velunt.Core

// A choice chip: a pill with its label, filled in the primary tint when selected.
// Mouse, Space and Enter choose it.
Rectangle {
    id: chip

    required property palette colors
    property string label
    property bool selected: false

    signal chosen()

    implicitWidth: text.implicitWidth + 28
    implicitHeight: 34
    radius: height / 2
    // The tint lies on the surface colour, so the label reads on any wallpaper.
    color: colors.surface
    border.width: activeFocus ? 2 : 1
    border.color: selected || activeFocus ? colors.primary : Qt.alpha(colors.text, 0.18)
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected
    Accessible.onPressAction: chosen()
    Keys.onSpacePressed: chosen()
    Keys.onReturnPressed: chosen()
    Keys.onEnterPressed: chosen()

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: chip.selected
        color: Qt.alpha(chip.colors.primary, 0.28)
    }

    Text {
        id: text

        anchors.centerIn: parent
        text: chip.label
        color: chip.colors.text
        font.pixelSize: 14
        font.weight: chip.selected ? Font.Bold : Font.Normal
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: chip.chosen()
    }
}
