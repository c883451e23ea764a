import QtQuick
import Velunt.Controls

// The offline banner's panel: a cloud with a line through it and the notice.
SoftPanel {
    id: panel

    required property string text

    Item {
        width: parent.width
        height: Math.max(icon.height, message.implicitHeight)

        VeluntGlyph {
            id: icon

            anchors.verticalCenter: parent.verticalCenter
            icon: "cloud_off"
            color: panel.colors.primary
        }

        Text {
            id: message

            objectName: "offlineBannerText"
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: panel.text
            wrapMode: Text.Wrap
            color: Qt.alpha(panel.colors.text, 0.72)
            font.pixelSize: 14
            font.weight: Font.Bold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
