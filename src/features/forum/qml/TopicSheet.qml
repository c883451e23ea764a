pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls
import Velunt.Forum

// One topic, as a bottom sheet: its title and body, its replies (loaded each
// time it opens; a spinner meanwhile, "No replies yet" when there are none or
// they could not be had), and a reply field whose button sends the trimmed
// text and closes the sheet; a reply of blanks sends nothing.
Popup {
    id: sheet

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var colors: appState.appearance.palette
    property forumTopicItem topic

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0

    function scaled(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    function openFor(shown) {
        topic = shown
        reply.text = ""
        replies.load(shown)
        open()
    }

    function sendReply() {
        const text = reply.text.trim()
        if (text === "")
            return
        close()
        appState.forum.startReply(topic, text)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 680) : 0
    height: parent ? Math.min(implicitContentHeight, parent.height - 24) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * (height + 24) : 0

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: sheet.scaled(260, sheet.appState.appearance.motionScale); easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: sheet.scaled(200, sheet.appState.appearance.motionScale); easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.colors.dark ? 0.5 : 0.28)
    }

    background: null

    ForumReplies {
        id: replies

        forum: sheet.appState.forum
    }

    SoftSheet {
        objectName: "topicSheet"
        width: sheet.availableWidth
        colors: sheet.colors
        cornerRadius: sheet.appState.appearance.cornerRadius
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.topic.title

        Text {
            objectName: "topicSheetTitle"
            width: parent.width
            text: sheet.topic.title
            wrapMode: Text.Wrap
            color: sheet.colors.text
            font.pixelSize: 20
            font.weight: Font.Black
        }

        // A long body scrolls, so the sheet stays within 640 in all.
        Flickable {
            width: parent.width
            height: Math.min(bodyText.implicitHeight, 120)
            visible: sheet.topic.body !== ""
            contentHeight: bodyText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Text {
                id: bodyText

                objectName: "topicSheetBody"
                width: parent.width
                text: sheet.topic.body
                wrapMode: Text.Wrap
                color: Qt.alpha(sheet.colors.text, 0.72)
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }

        Item {
            objectName: "topicReplies"
            width: parent.width
            height: 300

            BusyIndicator {
                objectName: "repliesSpinner"
                anchors.centerIn: parent
                running: replies.loading
                visible: replies.loading
                Material.accent: sheet.colors.primary
            }

            Text {
                objectName: "noReplies"
                anchors.centerIn: parent
                visible: !replies.loading && replies.replies.count === 0
                text: sheet.texts.forumNoReplies
                color: Qt.alpha(sheet.colors.text, 0.6)
                font.pixelSize: 15
                font.weight: Font.Bold
            }

            ListView {
                objectName: "repliesList"
                anchors.fill: parent
                visible: !replies.loading && count > 0
                model: replies.replies
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: replyRow

                    required property string body

                    width: ListView.view.width
                    height: replyText.implicitHeight + 24

                    SoftDecoration {
                        anchors.fill: parent
                        colors: sheet.colors
                        cornerRadius: sheet.appState.appearance.cornerRadius
                        color: sheet.colors.surface
                        fillOpacity: 0.74
                    }

                    Text {
                        id: replyText

                        x: 12
                        y: 12
                        width: replyRow.width - 24
                        text: replyRow.body
                        wrapMode: Text.Wrap
                        color: sheet.colors.text
                        font.pixelSize: 14
                    }
                }
            }
        }

        ForumTextArea {
            id: reply

            objectName: "replyField"
            width: parent.width
            colors: sheet.colors
            cornerRadius: sheet.appState.appearance.cornerRadius
            hint: sheet.texts.forumWriteReply
            minLines: 1
            maxLines: 3
        }

        Item {
            width: parent.width
            height: replyButton.height

            SoftButton {
                id: replyButton

                objectName: "replyButton"
                anchors.right: parent.right
                colors: sheet.colors
                feedback: sheet.appState.appearance
                label: sheet.texts.reply
                icon: "send"
                onPressed: sheet.sendReply()
            }
        }
    }
}
