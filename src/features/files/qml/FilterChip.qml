import QtQuick
import Velunt

// A choice chip: a pill with its label, filled in the primary tint when selected.
// Mouse, Space and Enter choose it.
Rectangle {
    id: chip

    required property VeluntState appState
    property string label
    property bool selected: false

    signal chosen()

    implicitWidth: text.implicitWidth + 28
    implicitHeight: 34
    radius: height / 2
    color: selected ? Qt.alpha(appState.appearance.palette.primary, 0.22)
                    : Qt.alpha(appState.appearance.palette.surface, 0.85)
    border.width: activeFocus ? 2 : 1
    border.color: selected || activeFocus ? appState.appearance.palette.primary
                                          : Qt.alpha(appState.appearance.palette.text, 0.18)
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected
    Accessible.onPressAction: chosen()
    Keys.onSpacePressed: chosen()
    Keys.onReturnPressed: chosen()
    Keys.onEnterPressed: chosen()

    Text {
        id: text

        anchors.centerIn: parent
        text: chip.label
        color: chip.appState.appearance.palette.text
        font.pixelSize: 14
        font.weight: chip.selected ? Font.Bold : Font.Normal
    }

    TapHandler {
        onTapped: chip.chosen()
    }
}
