import QtQuick
import Velunt.Core
import Velunt.Controls

// What the chats destination shows without any chat: the sync line and an
// invitation to create the first chat.
Flickable {
    id: panel

    objectName: "emptyChatsPanel"

    required property VeluntState appState
    required property VeluntAdaptive adaptive
    readonly property var texts: appState.session.texts

    signal create()

    contentWidth: width
    // The list spacing of the pages, less the room for a bottom bar: the chats
    // screen already keeps clear of it.
    contentHeight: column.height + 8 + panel.adaptive.gutter
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column

        x: panel.adaptive.gutter
        y: 8
        width: panel.width - 2 * panel.adaptive.gutter
        spacing: 12

        ChatStatusStrip {
            width: parent.width
            chats: panel.appState.chats
            colors: panel.appState.appearance.palette
            cornerRadius: panel.appState.appearance.cornerRadius
            texts: panel.texts
        }

        SoftPanel {
            width: parent.width
            colors: panel.appState.appearance.palette
            cornerRadius: panel.appState.appearance.cornerRadius

            SoftIcon {
                tint: panel.appState.appearance.palette.primary
                icon: "forum"
            }

            Text {
                objectName: "noChatsTitle"
                width: parent.width
                text: panel.texts.noChatsYet
                wrapMode: Text.Wrap
                color: panel.appState.appearance.palette.text
                font.pixelSize: 22
                font.weight: Font.Black
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                width: parent.width
                text: panel.texts.noChatsHint
                wrapMode: Text.Wrap
                color: Qt.alpha(panel.appState.appearance.palette.text, 0.68)
                font.pixelSize: 15
                font.weight: Font.Bold
            }

            SoftButton {
                objectName: "createChatButton"
                colors: panel.appState.appearance.palette
                feedback: panel.appState.appearance
                label: panel.texts.createChat
                icon: "add_comment"
                onPressed: panel.create()
            }
        }
    }
}
