import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The head of an account panel: icon, title, a subtitle of up to two lines,
// and a refresh button that shows a small ring while the panel is busy.
Item {
    id: header

    required property palette colors
    property string icon
    property string title
    property string subtitle
    property bool busy: false
    // The name of the refresh button.
    property string refreshText

    signal refresh()

    implicitHeight: Math.max(glyph.height, lines.implicitHeight, refreshButton.height)

    SoftIcon {
        id: glyph

        anchors.verticalCenter: parent.verticalCenter
        tint: header.colors.primary
        icon: header.icon
    }

    Column {
        id: lines

        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: refreshButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: header.title
            elide: Text.ElideRight
            color: header.colors.text
            font.pixelSize: 18
            font.weight: Font.Black
        }
        Text {
            width: parent.width
            text: header.subtitle
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Qt.alpha(header.colors.text, 0.62)
            font.pixelSize: 13
        }
    }

    RoundButton {
        id: refreshButton

        objectName: header.objectName + "Refresh"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        enabled: !header.busy
        ToolTip.visible: hovered
        ToolTip.text: header.refreshText
        Accessible.name: header.refreshText
        onClicked: header.refresh()

        contentItem: Item {
            implicitWidth: 24
            implicitHeight: 24

            VeluntGlyph {
                anchors.centerIn: parent
                icon: "refresh"
                size: 22
                visible: !header.busy
                color: header.colors.primary
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: header.busy
                visible: header.busy
            }
        }
    }
}
