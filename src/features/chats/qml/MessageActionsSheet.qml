pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// The actions on one message, as a bottom sheet: reply or forward. Either
// closes the sheet first.
Popup {
    id: sheet

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    property string messageId
    property string messageText
    property var messageRanges: []

    signal reply(string messageId, string text, var ranges)
    signal forward(string messageId)

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0

    // A C++ call is re-run only when an argument changes; the motion scale is
    // passed so the durations follow it.
    function scaled(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    // bubble: the MessageBubble whose message the actions are for.
    function openFor(bubble) {
        messageId = bubble.messageId
        messageText = bubble.text
        messageRanges = bubble.ranges
        open()
    }

    function choose(action) {
        const id = messageId
        const text = messageText
        const ranges = messageRanges
        close()
        if (action === "reply")
            reply(id, text, ranges)
        else
            forward(id)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 0
    height: implicitContentHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * (height + 24) : 0

    onOpened: replyButton.forceActiveFocus()

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: sheet.scaled(240, sheet.appState.appearance.motionScale); easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: sheet.scaled(180, sheet.appState.appearance.motionScale); easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.appState.appearance.palette.dark ? 0.5 : 0.28)
    }

    background: null

    SoftSheet {
        id: body

        objectName: "messageActionsSheet"
        width: sheet.availableWidth
        colors: sheet.appState.appearance.palette
        cornerRadius: sheet.appState.appearance.cornerRadius
        Accessible.role: Accessible.Dialog
        Accessible.name: RichText.preview(sheet.messageText, sheet.messageRanges)

        Row {
            id: buttons

            readonly property real buttonWidth: (width - spacing) / 2

            width: parent.width
            spacing: 12

            SoftButton {
                id: replyButton

                objectName: "messageReply"
                width: buttons.buttonWidth
                colors: sheet.appState.appearance.palette
                feedback: sheet.appState.appearance
                label: sheet.texts.reply
                icon: "reply"
                KeyNavigation.right: forwardButton
                KeyNavigation.tab: forwardButton
                onPressed: sheet.choose("reply")
            }

            SoftButton {
                id: forwardButton

                objectName: "messageForward"
                width: buttons.buttonWidth
                colors: sheet.appState.appearance.palette
                feedback: sheet.appState.appearance
                label: sheet.texts.forward
                icon: "send"
                KeyNavigation.left: replyButton
                KeyNavigation.tab: replyButton
                onPressed: sheet.choose("forward")
            }
        }
    }
}
