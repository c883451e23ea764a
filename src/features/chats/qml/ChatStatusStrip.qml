import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The chats' sync line: "syncing" while the chats load, else the last notice
// (a local fallback, a paused channel), with a button to refresh. Nothing at
// all when there is neither.
Item {
    id: strip

    objectName: "chatStatusStrip"

    required property ChatStore chats
    required property palette colors
    required property real cornerRadius
    required property var texts

    readonly property bool busy: chats.chatsBusy
    readonly property bool shown: busy || chats.chatsNotice !== ""

    visible: shown
    implicitHeight: shown ? panel.implicitHeight : 0
    implicitWidth: shown ? panel.implicitWidth : 0

    SoftPanel {
        id: panel

        width: parent.width
        colors: strip.colors
        cornerRadius: strip.cornerRadius

        Item {
            width: parent.width
            height: Math.max(refresh.height, message.implicitHeight)

            VeluntGlyph {
                id: icon

                anchors.verticalCenter: parent.verticalCenter
                icon: strip.busy ? "sync" : "cloud_off"
                color: strip.colors.primary
            }

            Text {
                id: message

                objectName: "chatStatusText"
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: refresh.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: strip.busy ? strip.texts.syncingChats : strip.chats.chatsNotice
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha(strip.colors.text, 0.72)
                font.pixelSize: 14
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ToolButton {
                id: refresh

                objectName: "chatsRefresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "refresh"
                font.family: "Material Icons"
                font.capitalization: Font.MixedCase
                font.pixelSize: 22
                Accessible.name: "Refresh"
                ToolTip.visible: hovered
                ToolTip.text: "Refresh"
                ToolTip.delay: 600
                onClicked: strip.chats.startRefreshChats()
            }
        }
    }
}
