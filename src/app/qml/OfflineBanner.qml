import QtQuick
import Velunt

// Says that the server cannot confirm the session right now and that the app
// keeps trying on its own; takes no room at all while the server answers.
Item {
    id: banner

    objectName: "offlineBanner"

    required property VeluntState appState

    readonly property string text: appState.offlineNotice
    readonly property bool shown: text !== ""

    visible: shown
    implicitHeight: shown ? panel.implicitHeight : 0
    implicitWidth: shown ? panel.implicitWidth : 0

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    SoftPanel {
        id: panel

        width: parent.width
        appState: banner.appState

        Item {
            width: parent.width
            height: Math.max(icon.height, message.implicitHeight)

            VeluntGlyph {
                id: icon

                anchors.verticalCenter: parent.verticalCenter
                icon: "cloud_off"
                color: banner.appState.appearance.palette.primary
            }

            Text {
                id: message

                objectName: "offlineBannerText"
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: banner.text
                wrapMode: Text.Wrap
                color: Qt.alpha(banner.appState.appearance.palette.text, 0.72)
                font.pixelSize: 14
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
