import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// The composer bar: attach, the input field and the round action button. The
// button sends when there is text or a voice message; otherwise it shows the
// microphone (or the camera: a tap switches) and a long press readies a voice
// message. Ctrl+Enter always sends; Enter sends in the classic input mode and
// starts a new line in the word mode.
Item {
    id: bar

    objectName: "composerBar"

    required property ChatStore chats
    required property ChatComposer composer
    required property palette colors
    required property real cornerRadius
    // Plays the feedback of a readied voice message.
    required property AppearanceStore feedback
    // "word" or "classic": how Enter and the field's height behave.
    required property string inputMode
    required property var texts
    property string chatId

    readonly property color primary: colors.primary
    readonly property bool sendable: composer.canSend(field.text, composer.voiceReady)
    readonly property int maxLines: ChatViewRules.composerMaxLines(inputMode)

    function send() {
        if (composer.send(chats, chatId, field.text))
            field.clear()
    }

    implicitHeight: Math.max(actions.height, scroller.height) + 16

    Connections {
        target: bar.composer

        // Another chat's draft: shown with the cursor at its end.
        function onTextChanged() {
            if (field.text !== bar.composer.text) {
                field.text = bar.composer.text
                field.cursorPosition = field.length
            }
        }
        function onReplyStarted() {
            field.forceActiveFocus()
        }
    }

    SoftDecoration {
        anchors.fill: parent
        colors: bar.colors
        cornerRadius: bar.cornerRadius
        fillOpacity: 0.92
    }

    ToolButton {
        id: attach

        objectName: "attachButton"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        // Attachments are not sent yet: the button is there, without an action.
        text: "attach_file"
        font.family: "Material Icons"
        font.capitalization: Font.MixedCase
        font.pixelSize: 22
        Accessible.name: "Attach"
        ToolTip.visible: hovered
        ToolTip.text: "Attach"
        ToolTip.delay: 600
    }

    ScrollView {
        id: scroller

        readonly property real lineHeight: field.font.pixelSize * 1.4

        anchors.left: attach.right
        anchors.right: actions.left
        anchors.margins: 4
        anchors.verticalCenter: parent.verticalCenter
        height: Math.min(field.implicitHeight, lineHeight * bar.maxLines + field.topPadding + field.bottomPadding)

        TextArea {
            id: field

            objectName: "composerField"
            placeholderText: bar.texts[ChatViewRules.composerHintKey(bar.inputMode)]
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            background: null
            topPadding: 10
            bottomPadding: 10
            leftPadding: 4
            rightPadding: 4
            font.pixelSize: 15
            color: bar.colors.text
            placeholderTextColor: Qt.alpha(bar.colors.text, 0.5)
            selectByMouse: true
            Accessible.name: placeholderText

            // The composer keeps the text of each chat; the field shows the open one's.
            Component.onCompleted: text = bar.composer.text
            onTextChanged: bar.composer.text = text

            // Tab moves on, as everywhere else, instead of typing a tab.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            Keys.onPressed: (event) => {
                const action = ChatViewRules.enterAction(bar.inputMode, event.key, event.modifiers)
                if (action === "send") {
                    bar.send()
                    event.accepted = true
                } else if (action === "newline") {
                    field.insert(field.cursorPosition, "\n")
                    event.accepted = true
                }
            }
        }
    }

    Item {
        id: actions

        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48

        ToolButton {
            id: sendButton

            objectName: "sendButton"
            anchors.centerIn: parent
            visible: scale > 0
            enabled: bar.sendable
            scale: bar.sendable ? 1 : 0
            text: "send"
            font.family: "Material Icons"
            font.capitalization: Font.MixedCase
            font.pixelSize: 24
            Material.foreground: bar.primary
            Accessible.name: "Send"
            ToolTip.visible: hovered
            ToolTip.text: "Send"
            ToolTip.delay: 600
            onClicked: bar.send()

            Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }
        }

        // The idle glyph: a plain item, so a long press reaches its handler.
        Item {
            id: micButton

            objectName: "micButton"
            anchors.fill: parent
            visible: scale > 0
            enabled: !bar.sendable
            scale: bar.sendable ? 0 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: bar.composer.micMode ? "Microphone" : "Camera"
            Accessible.description: "Hold to record a voice message"
            Accessible.onPressAction: bar.composer.toggleMic()
            Keys.onSpacePressed: bar.composer.toggleMic()

            Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Qt.alpha(bar.primary, micTap.pressed ? 0.18 : micHover.hovered ? 0.10 : 0)
                border.width: micButton.activeFocus ? 2 : 0
                border.color: bar.primary
            }

            VeluntGlyph {
                anchors.centerIn: parent
                icon: bar.composer.micMode ? "mic" : "photo_camera"
                color: bar.primary
            }

            TapHandler {
                id: micTap

                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: bar.composer.toggleMic()
                onLongPressed: bar.composer.readyVoice(bar.feedback)
            }

            HoverHandler {
                id: micHover

                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
