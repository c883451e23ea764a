import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The sync line of the content screens: "Syncing with Velunt backend" while the
// primary refresh runs, else its last notice, with a button that refreshes.
// Nothing at all (no size) when there is neither.
Item {
    id: strip

    objectName: "syncStatusStrip"

    required property VeluntState appState

    readonly property bool busy: appState.primaryBusy
    readonly property bool shown: busy || appState.primaryNotice !== ""

    visible: shown
    implicitHeight: shown ? panel.implicitHeight : 0
    implicitWidth: shown ? panel.implicitWidth : 0

    SoftPanel {
        id: panel

        width: parent.width
        colors: strip.appState.appearance.palette
        cornerRadius: strip.appState.appearance.cornerRadius

        Item {
            width: parent.width
            height: Math.max(refresh.height, message.implicitHeight)

            VeluntGlyph {
                id: icon

                anchors.verticalCenter: parent.verticalCenter
                icon: strip.busy ? "sync" : "cloud_off"
                color: strip.appState.appearance.palette.primary
            }

            Text {
                id: message

                objectName: "syncStatusText"
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: refresh.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: strip.busy ? "Syncing with Velunt backend" : strip.appState.primaryNotice
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha(strip.appState.appearance.palette.text, 0.72)
                font.pixelSize: 14
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ToolButton {
                id: refresh

                objectName: "syncRefresh"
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
                onClicked: strip.appState.startPrimaryRefresh()
            }
        }
    }
}
