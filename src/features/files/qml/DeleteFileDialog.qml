import QtQuick
import QtQuick.Controls

// Asks before a cloud file is deleted: accepted only by "Delete".
Dialog {
    id: dialog

    objectName: "deleteFileDialog"

    property string fileName

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    title: "Delete " + fileName + "?"

    contentItem: Label {
        text: "The file will be removed from your Velunt cloud."
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelDelete"
            text: "Cancel"
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            objectName: "confirmDelete"
            text: "Delete"
            highlighted: true
            onClicked: dialog.accept()
        }
    }
}
