import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// One onboarding page: its icon, title and content in a column centred in the
// page (24 from its edges), scrolling when the content is taller than the page.
// On wide windows the column stops growing and stays in the middle.
Item {
    id: panel

    required property palette colors
    property string icon
    property string title
    // The widest the column grows.
    property real maxContentWidth: 880
    default property alias content: body.data
    readonly property real contentWidth: column.width

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            width: Math.min(panel.maxContentWidth, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - height) / 2)
            spacing: 16

            VeluntGlyph {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: panel.icon
                size: 54
                color: panel.colors.primary
            }

            Item {
                width: parent.width
                height: titleText.height

                Text {
                    id: titleText

                    objectName: panel.objectName + "Title"
                    width: parent.width
                    text: panel.title
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: panel.colors.text
                    font.pixelSize: 34
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                TitleHalo {
                    title: titleText
                    pageColor: panel.colors.background
                }
            }

            Column {
                id: body

                width: parent.width
                spacing: 16
            }
        }
    }
}
