pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Files

// One book of the library: its title, the author (or the language in
// capitals), the last position and the progress, with the buttons Save
// progress (ten points more), the offline mark and Remove. The buttons are
// off for sample books and while the library is busy.
SoftPanel {
    id: card

    objectName: "bookCard_" + title

    required property BooksStore books
    required property var texts
    required property bookItem modelData
    required property string title
    required property string author
    required property string language
    required property string lastPosition
    required property int progressPercent
    required property bool offlineAvailable
    required property bool hasId

    readonly property bool actionsEnabled: hasId && !books.booksBusy
    readonly property color textColor: colors.text

    signal removeAsked(bookItem item)

    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + progressPercent + "%"

    Item {
        width: parent.width
        height: Math.max(storyIcon.height, details.height, actions.height)

        SoftIcon {
            id: storyIcon

            tint: card.colors.primary
            icon: "auto_stories"
        }

        Column {
            id: details

            anchors.left: storyIcon.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.rightMargin: 8
            spacing: 4

            Text {
                objectName: "bookTitle"
                width: parent.width
                text: card.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: card.textColor
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Text {
                objectName: "bookAuthor"
                width: parent.width
                text: card.author !== "" ? card.author : card.language.toUpperCase()
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.alpha(card.textColor, 0.62)
                font.pixelSize: 14
            }
            Text {
                objectName: "bookPosition"
                width: parent.width
                visible: card.lastPosition !== ""
                text: card.lastPosition
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.alpha(card.textColor, 0.52)
                font.pixelSize: 12
                font.weight: Font.Bold
            }
            Item {
                width: 1
                height: 4
            }
            PillBar {
                objectName: "bookProgressBar"
                width: parent.width
                height: 8
                value: card.progressPercent / 100
                fillColor: card.colors.primary
            }
        }

        Column {
            id: actions

            anchors.right: parent.right
            spacing: 2

            Text {
                objectName: "bookPercent"
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.progressPercent + "%"
                color: card.colors.primary
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            BookButton {
                objectName: "saveProgressButton"
                glyph: "add_task"
                tip: card.texts.saveProgress
                enabled: card.actionsEnabled
                onClicked: card.books.startProgress(card.modelData, Math.min(card.progressPercent + 10, 100))
            }
            BookButton {
                objectName: "offlineButton"
                glyph: card.offlineAvailable ? "offline_pin" : "download_for_offline"
                tip: card.offlineAvailable ? card.texts.offlineEnabled : card.texts.markOffline
                enabled: card.actionsEnabled
                onClicked: card.books.startToggleOffline(card.modelData)
            }
            BookButton {
                objectName: "removeButton"
                glyph: "delete_outline"
                tip: card.texts.removeBook
                enabled: card.actionsEnabled
                onClicked: card.removeAsked(card.modelData)
            }
        }
    }
}
