pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// A legal document in a simple modal dialog: its title, the text (scrolling
// when long) and one "OK" that closes it; Escape closes it too. The opener
// creates it, opens it and destroys it once closed; nothing waits for it.
Popup {
    id: dialog

    objectName: "legalDialog"

    required property palette colors
    required property real cornerRadius
    property string title
    property string body

    readonly property real maxBodyHeight: parent
        ? parent.height - 48 - topPadding - bottomPadding - heading.height - okRow.height - 2 * 16 : 0

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 32, 560) : 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24

    onOpened: okButton.forceActiveFocus()

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 160; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, dialog.colors.dark ? 0.5 : 0.28)
    }

    background: Rectangle {
        radius: Math.min(dialog.cornerRadius, height / 2)
        color: dialog.colors.surface
        border.width: 1
        border.color: Qt.alpha(dialog.colors.primary, 0.12)
    }

    Column {
        width: parent.width
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Text {
            id: heading

            objectName: "legalDialogTitle"
            width: parent.width
            text: dialog.title
            wrapMode: Text.Wrap
            color: dialog.colors.text
            font.pixelSize: 20
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Flickable {
            width: parent.width
            height: Math.max(0, Math.min(bodyText.height, dialog.maxBodyHeight))
            contentWidth: width
            contentHeight: bodyText.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Text {
                id: bodyText

                objectName: "legalDialogBody"
                width: parent.width
                text: dialog.body
                wrapMode: Text.Wrap
                lineHeight: 1.25
                color: Qt.alpha(dialog.colors.text, 0.86)
                font.pixelSize: 15
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Item {
            id: okRow

            width: parent.width
            height: okButton.height

            TextAction {
                id: okButton

                objectName: "legalDialogOk"
                anchors.right: parent.right
                tint: dialog.colors.primary
                text: "OK"
                onClicked: dialog.close()
            }
        }
    }
}
