import QtQuick
import QtQuick.Controls
import Velunt

// One destination of the navigation bar: its icon in a fully rounded area,
// tinted when selected, with the destination's badge. Click, Space or Enter
// selects it; hovering or focusing shows its name.
AbstractButton {
    id: item

    required property VeluntState appState
    required property int tabIndex
    readonly property var texts: appState.session.texts
    property bool vertical: false
    // Duration of the selection change.
    property int motionMs: 260

    readonly property real extent: 56
    readonly property var destination: appState.appearance.tabOrder[tabIndex]
    readonly property bool selected: tabIndex === appState.selectedTab
    readonly property string label: texts[destination.id]
    // Unread counts change inside the chat list, so the badge is recounted
    // whenever the chats or the notifications change.
    property int stateRevision: 0
    readonly property int badgeCount: countBadge(destination.id, stateRevision)
    readonly property color primary: appState.appearance.palette.primary
    readonly property color textColor: appState.appearance.palette.text

    // A call into C++ is re-run only when an argument changes: the revision is
    // passed so the count follows the chats.
    function countBadge(destinationId, revision) {
        return appState.badgeCount(destinationId)
    }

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

    onClicked: appState.setTab(tabIndex)
    Keys.onReturnPressed: appState.setTab(tabIndex)
    Keys.onEnterPressed: appState.setTab(tabIndex)

    Connections {
        target: item.appState

        function onBadgesChanged() {
            item.stateRevision++
        }
    }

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
        appState: item.appState
        count: item.badgeCount
        visible: item.badgeCount > 0
        // 8 below the item's top; in a rail 8 from its right edge, in a wide
        // item at the same place relative to the icon.
        y: (item.height - item.extent) / 2 + 8
        x: (item.vertical ? item.width - 8 : item.width / 2 + 20) - width
    }
}
