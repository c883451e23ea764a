pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Controls
import Velunt.Chats

// The chats destination: the chat list beside the open conversation on wide
// windows and above it on narrow ones, or the empty-state panel when there are
// no chats. The screen keeps what is being written while it is shown: text
// and reply target for each chat, the voice message and the glyph for all of
// them; the selection keeps its chat as the list
// changes, and the chat channel is bound each time a different chat opens.
// The room counts as read only while it is on screen in the active window.
ScreenFrame {
    id: screen

    objectName: "chatsScreen"

    readonly property var texts: appState.session.texts

    readonly property string windowPlacement: adaptive.resolvePlacement(appState.appearance.navPlacement)
    readonly property real windowWidth: Window.window ? Window.window.width : 0

    // The room and the channel show the chat the selection names now.
    function bindOpenChat() {
        appState.chats.openChat(selection.openChatId)
        if (selection.openChatId !== "")
            appState.chats.listenToChat(selection.openChatId)
    }

    function selectChat(row) {
        // Choosing the chat already open drops its reply and binds it again
        // (a manual re-listen).
        if (!selection.select(row)) {
            draft.clearReply()
            bindOpenChat()
        }
    }

    function createChat() {
        selection.selectNextAdded()
        appState.chats.startCreateChat()
    }

    title: texts.chats
    icon: "forum"

    ChatSelection {
        id: selection

        model: screen.appState.chats.chats
        onOpenChatChanged: {
            // What was written, and the reply, belong to the chat they were started in.
            draft.openChat(selection.openChatId)
            screen.bindOpenChat()
        }
    }

    Binding {
        target: screen.appState.chats
        property: "roomInView"
        value: area.hasChats && screen.visible && screen.Window.active
    }

    Component.onDestruction: appState.chats.roomInView = false

    ChatComposer {
        id: draft

        objectName: "chatComposer"
    }

    Item {
        id: area

        readonly property bool beside: ChatViewRules.listBesideRoom(width)
        readonly property real listExtent: ChatViewRules.listExtent(width, screen.adaptive.phone)
        readonly property bool hasChats: selection.selectedIndex >= 0

        anchors.fill: parent
        anchors.bottomMargin: ChatViewRules.bottomBarClearance(screen.windowPlacement)

        ChatList {
            id: list

            visible: area.hasChats
            width: area.beside ? area.listExtent : area.width
            height: area.beside ? area.height : area.listExtent
            appState: screen.appState
            selectedIndex: selection.selectedIndex
            vertical: ChatViewRules.listVertical(area.width, area.height, screen.windowWidth)
            phone: screen.adaptive.phone
            gutter: screen.adaptive.gutter
            onSelect: (row) => screen.selectChat(row)
        }

        // The room stays while chats come and go; without chats the empty
        // panel takes the whole area.
        ChatRoom {
            readonly property real roomLeft: area.beside ? list.width : screen.adaptive.gutter
            readonly property real roomTop: area.beside ? 8 : list.height

            visible: area.hasChats
            x: roomLeft
            y: roomTop
            width: area.width - roomLeft - screen.adaptive.gutter
            height: area.height - roomTop - 8
            appState: screen.appState
            composer: draft
            chatId: selection.openChatId
            phone: screen.adaptive.phone
            gutter: screen.adaptive.gutter
            windowWidth: screen.windowWidth
            onForwardRequested: (messageId) => forwardSheet.openFor(messageId)
        }

        EmptyChatsPanel {
            anchors.fill: parent
            visible: !area.hasChats
            appState: screen.appState
            adaptive: screen.adaptive
            onCreate: screen.createChat()
        }
    }

    ForwardSheet {
        id: forwardSheet

        appState: screen.appState
    }
}
