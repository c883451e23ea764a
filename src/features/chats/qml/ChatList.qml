pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Chats

// The chats as cards: a column beside the room, or a strip of cards above it.
// Up and Down move through the cards, Enter opens the one in focus.
ListView {
    id: list

    objectName: "chatList"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    // The row of the open chat.
    property int selectedIndex: 0
    property bool vertical: true
    property bool phone: false
    property real gutter: 16

    signal select(int row)

    orientation: vertical ? ListView.Vertical : ListView.Horizontal
    model: appState.chats.chats
    clip: true
    spacing: 10
    // The outer spacing along the list; across it the cards are placed
    // (gutter before them, 10 after), as list margins only apply lengthwise.
    leftMargin: vertical ? 0 : gutter
    topMargin: vertical ? 8 : 0
    rightMargin: vertical ? 0 : 10
    bottomMargin: vertical ? 8 : 0
    boundsBehavior: Flickable.StopAtBounds
    currentIndex: selectedIndex
    highlightFollowsCurrentItem: false
    activeFocusOnTab: true
    keyNavigationEnabled: false
    Accessible.role: Accessible.List
    Accessible.name: texts.chats

    Keys.onUpPressed: decrementCurrentIndex()
    Keys.onDownPressed: incrementCurrentIndex()
    Keys.onLeftPressed: decrementCurrentIndex()
    Keys.onRightPressed: incrementCurrentIndex()
    Keys.onReturnPressed: select(currentIndex)
    Keys.onEnterPressed: select(currentIndex)
    Keys.onSpacePressed: select(currentIndex)

    // The keyboard cursor goes back to the open chat once focus leaves.
    onActiveFocusChanged: if (!activeFocus) currentIndex = Qt.binding(() => list.selectedIndex)

    ScrollBar.vertical: ScrollBar {
        policy: list.vertical ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    delegate: ChatListEntry {
        colors: list.appState.appearance.palette
        cornerRadius: list.appState.appearance.cornerRadius
        preview: ChatViewRules.chatPreview(modelData, list.texts.emptyChatPreview)
        unreadText: list.appState.navBadgeText(unreadCount)
        vertical: list.vertical
        phone: list.phone
        open: index === list.selectedIndex
        keyboardCursor: list.activeFocus && index === list.currentIndex
        x: list.vertical ? list.gutter : 0
        y: list.vertical ? 0 : 8
        width: list.vertical ? list.width - list.gutter - 10 : implicitWidth
        onActivated: list.select(index)
    }
}
