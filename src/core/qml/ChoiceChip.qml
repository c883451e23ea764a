import QtQuick
import QtQuick.Controls
import Velunt.Core

// A rounded choice chip of a group where one is selected: tinted with the
// palette's primary colour when selected, outlined otherwise. Mouse, Space
// and Enter choose it; screen readers hear it as a radio button.
AbstractButton {
    id: chip

    required property palette colors
    property bool selected
    property string glyph

    readonly property color primary: colors.primary
    readonly property color textColor: colors.text

    implicitWidth: implicitContentWidth + 28
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Qt.alpha(chip.primary, 0.18)
                             : Qt.alpha(chip.colors.background, chip.hovered ? 0.9 : 0.58)
        border.width: chip.visualFocus ? 2 : 1
        border.color: chip.selected || chip.visualFocus ? chip.primary : Qt.alpha(chip.textColor, 0.14)

        Behavior on color { ColorAnimation { duration: 160 } }
    }

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: 6

            VeluntGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.glyph !== ""
                icon: chip.glyph
                size: 18
                color: chip.selected ? chip.primary : Qt.alpha(chip.textColor, 0.7)
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                color: chip.selected ? chip.primary : chip.textColor
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }
}
