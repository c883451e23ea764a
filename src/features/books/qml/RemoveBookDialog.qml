import QtQuick
import QtQuick.Controls

// Asks before a book leaves the library: accepted only by "Remove". Its file
// stays in the cloud.
Dialog {
    id: dialog

    objectName: "removeBookDialog"

    required property var texts
    // The fill of the "Remove" button.
    required property color accent
    property string bookTitle

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    title: texts.removeBookQuestion.arg(bookTitle)

    contentItem: Label {
        objectName: "removeBookExplained"
        text: dialog.texts.removeBookExplained
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelRemoveBook"
            text: dialog.texts.cancel
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            id: confirm

            objectName: "confirmRemoveBook"
            text: dialog.texts.removeBook
            onClicked: dialog.accept()

            contentItem: Text {
                text: confirm.text
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 96
                implicitHeight: 40
                radius: 20
                color: dialog.accent
            }
        }
    }
}
