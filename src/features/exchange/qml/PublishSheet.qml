pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// What a file is published as, in a modal bottom sheet: its title (first the
// file's name), a description and tags. Publish closes the sheet and starts
// the publication; closing it any other way publishes nothing. The opener
// makes a fresh sheet for each file and destroys it once closed.
Popup {
    id: sheet

    objectName: "publishSheet"

    required property VeluntState appState
    required property string path
    required property string title

    readonly property ExchangeStore exchange: appState.exchange
    readonly property var colors: appState.appearance.palette
    readonly property var texts: appState.session.texts
    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0
    // The on-screen keyboard, where there is one, pushes the sheet up.
    readonly property var inputMethod: Qt.inputMethod
    readonly property real keyboardHeight: inputMethod ? inputMethod.keyboardRectangle.height : 0
    readonly property real available: parent ? parent.height - keyboardHeight - 24 : 0

    function submit() {
        const description = descriptionField.text
        const tags = exchange.parseTags(tagsField.text)
        const title = titleField.text
        close()
        exchange.startPublish(description, path, tags, title)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 0
    height: Math.min(body.height, available)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - keyboardHeight - height + slide * (height + 24) : 0

    onOpened: titleField.input.forceActiveFocus()

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 280; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 200; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.colors.dark ? 0.5 : 0.28)
    }

    background: null

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        SoftSheet {
            id: body

            objectName: "publishPanel"
            width: sheet.width
            colors: sheet.colors
            cornerRadius: sheet.appState.appearance.cornerRadius
            Accessible.role: Accessible.Dialog
            Accessible.name: sheet.texts.publish

            Row {
                width: parent.width
                spacing: 12

                SoftIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    tint: sheet.colors.primary
                    icon: "public"
                }

                Text {
                    objectName: "publishFileName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 46 - 12
                    text: sheet.path.split(/[\\/]/).pop()
                    elide: Text.ElideMiddle
                    color: sheet.colors.text
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            ResetField {
                id: titleField

                objectName: "publishTitleField"
                width: parent.width
                colors: sheet.colors
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: sheet.texts.exchangeTitle
                icon: "title"
                text: sheet.title
            }

            DescriptionField {
                id: descriptionField

                objectName: "publishDescriptionField"
                width: parent.width
                colors: sheet.colors
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: sheet.texts.exchangeDescription
                visibleLines: 3
            }

            ResetField {
                id: tagsField

                objectName: "publishTagsField"
                width: parent.width
                colors: sheet.colors
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: sheet.texts.exchangeTags
                icon: "sell"
                onAccepted: sheet.submit()
            }

            Item {
                width: parent.width
                height: publishButton.height

                SoftButton {
                    id: publishButton

                    objectName: "publishSubmitButton"
                    anchors.right: parent.right
                    width: Math.max(implicitWidth, 140)
                    colors: sheet.colors
                    feedback: sheet.appState.appearance
                    label: sheet.texts.publish
                    icon: "public"
                    onPressed: sheet.submit()
                }
            }
        }
    }
}
