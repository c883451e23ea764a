pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// Forwarding a message, as a bottom sheet: every chat as a row to tick (the
// source chat too: forwarding to it repeats the message there), and a button
// that forwards to the ticked chats in list order. Closing the sheet without
// forwarding forgets the choice.
Popup {
    id: sheet

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    property string messageId
    // The ticked chat ids.
    property var chosen: []

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0

    // A C++ call is re-run only when an argument changes; the motion scale is
    // passed so the durations follow it.
    function scaled(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    function openFor(id) {
        messageId = id
        chosen = []
        open()
    }

    function toggle(chatId) {
        appState.appearance.playHaptic("select")
        chosen = chosen.includes(chatId) ? chosen.filter(id => id !== chatId) : chosen.concat([chatId])
    }

    function toggleRow(row) {
        if (row >= 0 && row < appState.chats.chats.count)
            toggle(appState.chats.chats.get(row).id)
    }

    function forward() {
        const targets = ChatViewRules.inListOrder(appState.chats.chats, chosen)
        close()
        appState.chats.startForwardChatMessage(messageId, targets)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 0
    height: parent ? Math.min(implicitContentHeight, parent.height - 24) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * (height + 24) : 0

    onOpened: rows.forceActiveFocus()
    onClosed: chosen = []

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: sheet.scaled(260, sheet.appState.appearance.motionScale); easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: sheet.scaled(200, sheet.appState.appearance.motionScale); easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.appState.appearance.palette.dark ? 0.5 : 0.28)
    }

    background: null

    SoftSheet {
        id: body

        objectName: "forwardSheet"
        width: sheet.availableWidth
        colors: sheet.appState.appearance.palette
        cornerRadius: sheet.appState.appearance.cornerRadius
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.texts.forward

        Text {
            text: sheet.texts.forward
            color: sheet.appState.appearance.palette.text
            font.pixelSize: 20
            font.weight: Font.ExtraBold
        }

        ListView {
            id: rows

            objectName: "forwardChats"
            width: parent.width
            height: Math.min(320, contentHeight)
            model: sheet.appState.chats.chats
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: sheet.texts.chats
            Keys.onSpacePressed: sheet.toggleRow(currentIndex)
            Keys.onReturnPressed: sheet.toggleRow(currentIndex)

            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: row

                required property demoChat modelData
                required property int index
                required property string title
                required property bool isGroup

                readonly property string chatId: modelData.id
                readonly property bool ticked: sheet.chosen.includes(chatId)

                objectName: "forwardRow_" + chatId
                width: rows.width
                height: 60
                Accessible.role: Accessible.CheckBox
                Accessible.name: title
                Accessible.checkable: true
                Accessible.checked: ticked
                Accessible.onToggleAction: sheet.toggle(chatId)
                Accessible.onPressAction: sheet.toggle(chatId)

                Rectangle {
                    anchors.fill: parent
                    radius: Math.min(sheet.appState.appearance.cornerRadius, height / 2)
                    color: Qt.alpha(sheet.appState.appearance.palette.primary, row.ticked ? 0.12 : hover.hovered ? 0.06 : 0)
                    border.width: rows.activeFocus && rows.currentIndex === row.index ? 2 : 0
                    border.color: sheet.appState.appearance.palette.primary
                }

                VeluntGlyph {
                    id: box

                    objectName: "forwardTick"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    icon: row.ticked ? "check_box" : "check_box_outline_blank"
                    color: sheet.appState.appearance.palette.primary
                }

                Column {
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.right: kind.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        width: parent.width
                        text: row.title
                        elide: Text.ElideRight
                        color: sheet.appState.appearance.palette.text
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }

                    Text {
                        objectName: "forwardRowPreview"
                        width: parent.width
                        text: ChatViewRules.chatPreview(row.modelData, sheet.texts.emptyChatPreview)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Qt.alpha(sheet.appState.appearance.palette.text, 0.62)
                        font.pixelSize: 13
                    }
                }

                VeluntGlyph {
                    id: kind

                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    icon: row.isGroup ? "groups" : "person"
                    color: sheet.appState.appearance.palette.primary
                }

                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: sheet.toggle(row.chatId)
                }

                HoverHandler {
                    id: hover

                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        SoftButton {
            objectName: "forwardConfirm"
            width: parent.width
            colors: sheet.appState.appearance.palette
            feedback: sheet.appState.appearance
            label: sheet.texts.forward
            icon: "send"
            enabled: sheet.chosen.length > 0
            opacity: enabled ? 1 : 0.45
            onPressed: sheet.forward()
        }
    }
}
