pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance
import Velunt.Calls
import Velunt.Chats

// The open conversation over the chat wallpaper: the sync line, the wallpaper
// caption and the call area on top, the messages oldest first, and the
// composer at the bottom. The list stays at the newest message while the
// reader is there; the spoilers a reader revealed are kept here, per message,
// because bubbles are created and destroyed as the list scrolls.
Item {
    id: room

    objectName: "chatRoom"

    required property VeluntState appState
    readonly property AppearanceStore appearance: appState.appearance
    readonly property var texts: appState.session.texts
    required property ChatComposer composer
    property string chatId
    property bool phone: false
    property real gutter: 16
    property real windowWidth: 0

    signal forwardRequested(string messageId)

    onChatIdChanged: {
        messages.pinned = true
        toEnd.restart()
    }

    readonly property real radius: ChatViewRules.roomRadius(appearance.cornerRadius)
    readonly property real bubbleMaxWidth: ChatViewRules.bubbleMaxWidth(windowWidth, phone)

    Accessible.role: Accessible.Pane
    Accessible.name: "Chat"

    SpoilerReveals {
        id: reveals
    }

    // The wallpaper is the only layer drawn into the room's rounded corners:
    // bubbles and bars keep a gutter away from the edges.
    VeluntWallpaper {
        id: backdrop

        anchors.fill: parent
        appearance: room.appearance
        preset: room.appearance.chatWallpaperPreset
        imagePath: room.appearance.customChatWallpaperPath
        overlayOpacity: room.appearance.palette.dark ? 0.34 : 0.24
        cornerRadius: room.radius
        // Over an image, the flattened layer is rounded by a mask.
        layer.effect: RoundedCorners {
            radius: room.radius
        }
    }

    // The room's wallpaper is opaque: the window's own need not be drawn under it.
    BackdropCutout {
        anchors.fill: backdrop
        cornerRadius: room.radius
    }

    Column {
        id: top

        x: room.gutter
        y: 8
        width: room.width - 2 * room.gutter
        spacing: 8

        ChatStatusStrip {
            width: parent.width
            chats: room.appState.chats
            colors: room.appearance.palette
            cornerRadius: room.appearance.cornerRadius
            texts: room.texts
        }

        // The wallpaper caption and the chat's call. Without a live call the
        // strip is a slim pill beside the caption, so the messages keep the room.
        Item {
            id: callArea

            objectName: "callArea"

            readonly property real captionHeight: Math.max(policyPill.implicitHeight, callStrip.compact ? callStrip.implicitHeight : 0)

            width: parent.width
            implicitHeight: callStrip.compact ? captionHeight : mediaPreview.y + (mediaPreview.visible && previewItem.shown ? mediaPreview.height : -8)

            ChatWallpaperPolicyPill {
                id: policyPill

                y: (callArea.captionHeight - height) / 2
                width: parent.width - (callStrip.compact ? callStrip.width + 8 : 0)
                colors: room.appearance.palette
                scope: room.appearance.chatWallpaperScope
                keepPersonal: room.appearance.keepPersonalChatWallpaper
            }

            CallControlStrip {
                id: callStrip

                x: compact ? parent.width - width : 0
                y: compact ? (callArea.captionHeight - height) / 2 : callArea.captionHeight + 8
                width: compact ? implicitWidth : parent.width
                calls: room.appState.calls
                colors: room.appearance.palette
                cornerRadius: room.appearance.cornerRadius
                motionScale: room.appearance.motionScale
                feedback: room.appearance
                texts: room.texts
                chatId: room.chatId
            }

            // Only for the user in this chat's call: the controller may serve
            // another chat's call. Made here, not by a Loader: Qt 6.4's Loader
            // cannot create a component of a file with bound components.
            Item {
                id: mediaPreview

                y: callStrip.y + callStrip.height + 8
                width: parent.width
                height: previewItem.implicitHeight
                visible: callStrip.joined

                CallMediaPreview {
                    id: previewItem

                    width: parent.width
                    maxHeight: room.height * 0.5
                    media: room.appState.calls.callMedia
                    colors: room.appearance.palette
                    cornerRadius: room.appearance.cornerRadius
                    motionScale: room.appearance.motionScale
                    texts: room.texts
                }
            }
        }
    }

    ListView {
        id: messages

        objectName: "messageList"

        // Follows new messages while the reader is at the newest one.
        property bool pinned: true

        function settle() {
            pinned = atYEnd
        }

        anchors.top: top.bottom
        anchors.bottom: composerArea.top
        width: parent.width
        model: room.appState.chats.openChatMessages
        clip: true
        topMargin: 8
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.List
        Accessible.name: "Messages"

        onMovementEnded: settle()
        // The keyboard cursor starts at the newest message in view.
        onActiveFocusChanged: {
            if (activeFocus && !currentItem?.visible) {
                const row = indexAt(width / 2, contentY + height - bottomMargin - 12)
                currentIndex = row >= 0 ? row : count - 1
            }
        }
        // While the reader is at the newest message the list stays there: as
        // rows arrive, as bubbles replace the estimated heights of rows not
        // yet seen, and as the list itself grows or shrinks (the window
        // resized, the call area opening above). A new chat opens at its
        // newest message.
        onCountChanged: if (pinned) toEnd.restart()
        onContentHeightChanged: if (pinned && !moving) toEnd.restart()
        onHeightChanged: if (pinned && !moving) toEnd.restart()
        Component.onCompleted: toEnd.restart()
        // Keyboard users act on the message under the cursor with the menu key.
        Keys.onMenuPressed: if (currentItem) actions.openFor(currentItem)
        Keys.onReturnPressed: if (currentItem) actions.openFor(currentItem)

        Timer {
            id: toEnd

            interval: 0
            // positionViewAtEnd leaves the bottom margin out; the end is past it.
            onTriggered: {
                messages.positionViewAtEnd()
                const end = messages.originY + messages.contentHeight + messages.bottomMargin - messages.height
                messages.contentY = Math.max(messages.contentY, end)
            }
        }

        ScrollBar.vertical: ScrollBar {
            onPressedChanged: if (!pressed) messages.settle()
        }

        delegate: MessageBubble {
            width: messages.width
            colors: room.appearance.palette
            theme: room.appearance.bubbleTheme
            cornerRadius: room.appearance.cornerRadius
            motionScale: room.appearance.motionScale
            replySwipe: room.appearance.replySwipe
            feedback: room.appearance
            forwardedText: room.texts.forwarded
            reveals: reveals
            gutter: room.gutter
            maxWidth: room.bubbleMaxWidth
            keyboardCursor: messages.activeFocus && ListView.isCurrentItem
            onReplyRequested: room.composer.replyTo(messageId, text, ranges)
            onActionsRequested: actions.openFor(this)
            onRetryRequested: room.appState.chats.retryUnsent(messageId)
            onDiscardRequested: room.appState.chats.discardUnsent(messageId)
        }
    }

    Column {
        id: composerArea

        x: room.gutter
        anchors.bottom: parent.bottom
        width: room.width - 2 * room.gutter
        topPadding: 4
        bottomPadding: room.phone ? 12 : 18

        ReplyPreview {
            width: parent.width
            colors: room.appearance.palette
            cornerRadius: room.appearance.cornerRadius
            motionScale: room.appearance.motionScale
            texts: room.texts
            composer: room.composer
        }

        Composer {
            width: parent.width
            chats: room.appState.chats
            colors: room.appearance.palette
            cornerRadius: room.appearance.cornerRadius
            feedback: room.appearance
            inputMode: room.appearance.inputMode
            texts: room.texts
            composer: room.composer
            chatId: room.chatId
        }

        VoiceWave {
            width: parent.width
            colors: room.appearance.palette
            cornerRadius: room.appearance.cornerRadius
            visible: room.composer.voiceReady
        }
    }

    MessageActionsSheet {
        id: actions

        appState: room.appState
        onReply: (messageId, text, ranges) => room.composer.replyTo(messageId, text, ranges)
        onForward: (messageId) => room.forwardRequested(messageId)
    }
}
