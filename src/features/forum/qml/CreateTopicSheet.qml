pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls
import Velunt.Forum

// A new topic, as a bottom sheet: its title, body, section and tags, and the
// publish button, which closes the sheet and sends the topic as typed (title
// and body untrimmed, the tags split at commas). Each opening starts empty.
Popup {
    id: sheet

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var colors: appState.appearance.palette

    // {"id", "label"} of each section offered, and the chosen section's id.
    property var choices: []
    property string section: "general"

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0

    function scaled(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    function openFresh() {
        title.text = ""
        body.text = ""
        tags.text = ""
        choices = ForumViewRules.sectionChoices(appState.forum.forumCategories, appState.session.language)
        section = ForumViewRules.initialSection(appState.forum.forumCategory, choices)
        open()
    }

    function publish() {
        close()
        appState.forum.startCreateTopic(body.text, section, tags.text, title.text)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 620) : 0
    height: parent ? Math.min(implicitContentHeight, parent.height - 24) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * (height + 24) : 0

    onOpened: title.input.forceActiveFocus()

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

    SoftSheet {
        objectName: "createTopicSheet"
        width: sheet.availableWidth
        colors: sheet.colors
        cornerRadius: sheet.appState.appearance.cornerRadius
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.texts.forumCreateTopic

        ResetField {
            id: title

            objectName: "topicTitleField"
            width: parent.width
            colors: sheet.colors
            cornerRadius: sheet.appState.appearance.cornerRadius
            label: sheet.texts.forumTopicTitle
            icon: "title"
        }

        ForumTextArea {
            id: body

            objectName: "topicBodyField"
            width: parent.width
            colors: sheet.colors
            cornerRadius: sheet.appState.appearance.cornerRadius
            label: sheet.texts.forumBody
            minLines: 2
            maxLines: 4
        }

        Column {
            width: parent.width
            spacing: 4
            Material.accent: sheet.colors.primary

            Text {
                text: sheet.texts.forumSection
                color: Qt.alpha(sheet.colors.text, 0.7)
                font.pixelSize: 13
            }

            ComboBox {
                id: sectionBox

                objectName: "topicSectionBox"
                width: parent.width
                model: sheet.choices
                textRole: "label"
                valueRole: "id"
                currentIndex: Math.max(0, sectionBox.indexOfValue(sheet.section))
                Accessible.name: sheet.texts.forumSection
                onActivated: (index) => {
                    sheet.section = sectionBox.valueAt(index)
                    sectionBox.currentIndex = Qt.binding(() => Math.max(0, sectionBox.indexOfValue(sheet.section)))
                }
            }
        }

        ResetField {
            id: tags

            objectName: "topicTagsField"
            width: parent.width
            colors: sheet.colors
            cornerRadius: sheet.appState.appearance.cornerRadius
            label: sheet.texts.forumTags
            icon: "sell"
        }

        SoftButton {
            objectName: "topicPublishButton"
            width: parent.width
            colors: sheet.colors
            feedback: sheet.appState.appearance
            label: sheet.texts.publish
            icon: "send"
            onPressed: sheet.publish()
        }
    }
}
