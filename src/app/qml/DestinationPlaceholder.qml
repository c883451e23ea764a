pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Controls

// Stands in for a destination screen that is not built yet: its frame, title
// and icon over a few quiet skeleton cards, so the shell can be seen and tested.
ScreenFrame {
    id: page

    readonly property var texts: appState.session.texts
    property string destinationId

    title: texts[destinationId]
    icon: {
        for (const entry of appState.appearance.tabOrder) {
            if (entry.id === destinationId)
                return entry.icon
        }
        return ""
    }

    AdaptiveCardGrid {
        id: cards

        anchors.fill: parent
        sideInset: page.adaptive.gutter
        minTileWidth: 320
        maxColumns: 3
        model: 3

        delegate: SoftPanel {
            id: card

            required property int index

            width: cards.tileWidth
            colors: page.appState.appearance.palette
            cornerRadius: page.appState.appearance.cornerRadius

            Row {
                spacing: 14

                SoftIcon {
                    tint: page.appState.appearance.palette.primary
                    icon: page.icon
                    opacity: 0.7
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 9

                    Rectangle {
                        width: card.width * (0.46 - 0.06 * card.index)
                        height: 10
                        radius: 5
                        color: Qt.alpha(page.appState.appearance.palette.text, 0.14)
                    }
                    Rectangle {
                        width: card.width * 0.3
                        height: 8
                        radius: 4
                        color: Qt.alpha(page.appState.appearance.palette.text, 0.08)
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 8
                radius: 4
                color: Qt.alpha(page.appState.appearance.palette.primary, 0.10)
            }
        }
    }
}
