import QtQuick
import Velunt.Core
import Velunt.Controls

// The frame every console shares: a box tinted with the console's colour, a
// header (icon, title, one-line subtitle, the console's own buttons and a
// refresh button that shows a small ring while busy), the console's content,
// and its notice, small and faded, last.
Item {
    id: frame

    required property palette colors
    required property real cornerRadius
    required property color tint
    property string icon
    property string title
    property string subtitle
    property bool busy: false
    property string notice
    property string refreshText
    default property alias content: body.data
    // Buttons shown before the refresh button.
    property alias headerButtons: extraButtons.data

    signal refresh()

    implicitHeight: column.height + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: frame.cornerRadius * 0.75
        color: Qt.alpha(frame.tint, 0.10)
        border.width: 1
        border.color: Qt.alpha(frame.tint, 0.28)

        Behavior on color { ColorAnimation { duration: 260 } }
        Behavior on border.color { ColorAnimation { duration: 260 } }
    }

    Column {
        id: column

        x: 14
        y: 14
        width: frame.width - 28
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(glyph.height, lines.implicitHeight, buttons.height)

            SoftIcon {
                id: glyph

                anchors.verticalCenter: parent.verticalCenter
                tint: frame.tint
                icon: frame.icon
            }

            Column {
                id: lines

                anchors.left: glyph.right
                anchors.leftMargin: 12
                anchors.right: buttons.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    objectName: frame.objectName + "Title"
                    width: parent.width
                    text: frame.title
                    elide: Text.ElideRight
                    color: frame.colors.text
                    font.pixelSize: 16
                    font.weight: Font.Black
                }
                Text {
                    objectName: frame.objectName + "Subtitle"
                    width: parent.width
                    text: frame.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Qt.alpha(frame.colors.text, 0.62)
                    font.pixelSize: 13
                }
            }

            Row {
                id: buttons

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                Row {
                    id: extraButtons
                }
                ConsoleIconButton {
                    objectName: frame.objectName + "Refresh"
                    colors: frame.colors
                    glyph: "refresh"
                    tip: frame.refreshText
                    busy: frame.busy
                    enabled: !frame.busy
                    onClicked: frame.refresh()
                }
            }
        }

        Column {
            id: body

            width: parent.width
            spacing: 8
        }

        Text {
            objectName: frame.objectName + "Notice"
            width: parent.width
            visible: text !== ""
            text: frame.notice
            wrapMode: Text.Wrap
            color: Qt.alpha(frame.colors.text, 0.62)
            font.pixelSize: 12
        }
    }
}
