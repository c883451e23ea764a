import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// One destination of the navigation bar: its icon in a fully rounded area,
// tinted when selected, with the destination's badge. Click, Space or Enter
// emits clicked, for the bar to select it; hovering or focusing shows its name.
AbstractButton {
    id: item

    required property palette colors
    required property navDestinationSpec destination
    property bool selected: false
    // The destination's name, and its badge (none at 0).
    property string label
    property int badgeCount: 0
    property string badgeText
    property bool vertical: false
    // Duration of the selection change.
    property int motionMs: 260

    readonly property real extent: 56
    readonly property color primary: colors.primary
    readonly property color textColor: colors.text

    objectName: "navItem_" + destination.id
    // In a rail each item keeps 4 free above and below.
    height: extent + (vertical ? 8 : 0)
    padding: 0
    text: label
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: label
    Accessible.role: Accessible.PageTab
    Accessible.selected: selected
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: label
    ToolTip.delay: 450

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Item {
        Rectangle {
            anchors.centerIn: parent
            width: item.vertical ? item.extent : parent.width
            height: item.extent
            radius: height / 2
            color: Qt.alpha(item.selected ? item.primary : item.textColor,
                            item.selected ? 0.16 : item.hovered ? 0.05 : 0)
            border.width: item.visualFocus ? 2 : 0
            border.color: item.primary

            Behavior on color {
                ColorAnimation { duration: item.motionMs; easing.type: Easing.OutCubic }
            }
        }
    }

    contentItem: Item {
        VeluntGlyph {
            anchors.centerIn: parent
            icon: item.destination.icon
            color: item.selected ? item.primary : Qt.alpha(item.textColor, 0.62)

            Behavior on color {
                ColorAnimation { duration: item.motionMs; easing.type: Easing.OutCubic }
            }
        }
    }

    NavBadge {
        objectName: "navBadge_" + item.destination.id
        colors: item.colors
        text: item.badgeText
        visible: item.badgeCount > 0
        // 8 below the item's top; in a rail 8 from its right edge, in a wide
        // item at the same place relative to the icon.
        y: (item.height - item.extent) / 2 + 8
        x: (item.vertical ? item.width - 8 : item.width / 2 + 20) - width
    }
}
