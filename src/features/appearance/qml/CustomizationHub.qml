pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls
import Velunt.Legal

// Every look-and-feel setting in five tabs: Look (palette, wallpaper, corner
// radius, layout), Chat (bubbles, chat wallpaper, reply swipe, input mode),
// Feel (haptics, motion), Nav (bar placement, layout) and Legal. Only the open
// tab's page exists. Tabs are named "hubTab_<key>", pages "hubPage_<key>".
Item {
    id: hub

    objectName: "customizationHub"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    property int currentIndex: 0

    readonly property var tabs: [
        { "key": "look", "label": "Look", "icon": "palette" },
        { "key": "chat", "label": "Chat", "icon": "chat_bubble" },
        { "key": "feel", "label": "Feel", "icon": "touch_app" },
        { "key": "nav", "label": "Nav", "icon": "view_column" },
        { "key": "legal", "label": "Legal", "icon": "verified_user" }
    ]

    // On wide windows the hub stops growing and stays in the middle.
    readonly property real contentWidth: Math.min(width, 920)

    implicitWidth: 560
    implicitHeight: tabBox.height + 680

    // Controls take the palette even where the hub is shown on its own.
    Material.theme: appState.appearance.palette.dark ? Material.Dark : Material.Light
    Material.accent: appState.appearance.palette.primary
    Material.primary: appState.appearance.palette.primary
    Material.foreground: appState.appearance.palette.text

    Accessible.role: Accessible.PageTabList
    Accessible.name: "Customization"

    Item {
        id: tabBox

        x: (hub.width - width) / 2
        width: hub.contentWidth
        height: 64

        SoftDecoration {
            anchors.fill: parent
            colors: hub.appState.appearance.palette
            cornerRadius: hub.appState.appearance.cornerRadius
            color: hub.appState.appearance.palette.background
            fillOpacity: 0.56
        }

        Flickable {
            id: tabScroller

            anchors.fill: parent
            anchors.margins: 6
            contentWidth: tabRow.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // Scrolls a tab that is chosen or focused fully into view.
            function reveal(tab) {
                if (!tab)
                    return
                if (tab.x < contentX)
                    contentX = tab.x
                else if (tab.x + tab.width > contentX + width)
                    contentX = tab.x + tab.width - width
            }

            // Spans the whole current tab.
            Rectangle {
                // count is read so the tab is looked up again once the tabs exist.
                readonly property Item current: tabRepeater.count > 0 ? tabRepeater.itemAt(hub.currentIndex) : null

                x: current ? current.x : 0
                width: current ? current.width : 0
                height: tabScroller.height
                radius: Math.min(hub.appState.appearance.cornerRadius, height / 2)
                color: Qt.alpha(hub.appState.appearance.palette.primary, 0.16)
                border.width: 1
                border.color: Qt.alpha(hub.appState.appearance.palette.primary, 0.3)

                Behavior on x { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                Behavior on width { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
            }

            Row {
                id: tabRow

                height: tabScroller.height

                Repeater {
                    id: tabRepeater

                    model: hub.tabs

                    delegate: AbstractButton {
                        id: tab

                        required property var modelData
                        required property int index
                        readonly property bool selected: index === hub.currentIndex
                        readonly property color tint: selected ? hub.appState.appearance.palette.primary
                                                               : Qt.alpha(hub.appState.appearance.palette.text, 0.7)

                        objectName: "hubTab_" + modelData.key
                        width: Math.max(implicitContentWidth + 32, tabScroller.width / hub.tabs.length)
                        height: tabRow.height
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        text: modelData.label
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selected: selected
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: {
                            hub.appState.appearance.playHaptic("select")
                            hub.currentIndex = index
                        }
                        onSelectedChanged: {
                            if (selected)
                                tabScroller.reveal(tab)
                        }
                        onActiveFocusChanged: {
                            if (activeFocus)
                                tabScroller.reveal(tab)
                        }

                        background: Rectangle {
                            radius: Math.min(hub.appState.appearance.cornerRadius, height / 2)
                            color: Qt.alpha(hub.appState.appearance.palette.text, tab.hovered && !tab.selected ? 0.05 : 0)
                            border.width: tab.visualFocus ? 2 : 0
                            border.color: hub.appState.appearance.palette.primary
                        }

                        contentItem: Item {
                            implicitWidth: children[0].implicitWidth
                            implicitHeight: children[0].implicitHeight

                            Row {
                                anchors.centerIn: parent
                                spacing: 8

                                VeluntGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: tab.modelData.icon
                                    size: 20
                                    color: tab.tint
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tab.text
                                    color: tab.tint
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The open tab's page, and only that one, lives in this box.
    Item {
        id: pageBox

        objectName: "hubPage_" + hub.tabs[hub.currentIndex].key
        x: tabBox.x
        anchors.top: tabBox.bottom
        width: hub.contentWidth
        height: 680

        Repeater {
            model: hub.currentIndex === 0 ? 1 : 0
            delegate: lookPage
        }
        Repeater {
            model: hub.currentIndex === 1 ? 1 : 0
            delegate: chatPage
        }
        Repeater {
            model: hub.currentIndex === 2 ? 1 : 0
            delegate: feelPage
        }
        Repeater {
            model: hub.currentIndex === 3 ? 1 : 0
            delegate: navPage
        }
        Repeater {
            model: hub.currentIndex === 4 ? 1 : 0
            delegate: legalPage
        }
    }

    // A page: its items stacked 16 apart, with 16 above and below, scrolling
    // inside the fixed-height box. The sides keep room for the panels' shadows.
    component Page: Flickable {
        id: page

        default property alias items: column.data

        width: pageBox.width
        height: pageBox.height
        contentWidth: width
        contentHeight: column.height + 32
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            x: 12
            y: 16
            width: page.width - 24
            spacing: 16
        }
    }

    Component {
        id: lookPage

        Page {
            PalettePicker {
                width: parent.width
                appearance: hub.appState.appearance
            }

            WallpaperPicker {
                width: parent.width
                appearance: hub.appState.appearance
                texts: hub.texts
            }

            Column {
                width: parent.width
                spacing: 4

                Text {
                    objectName: "radiusLabel"
                    text: "Radius " + Math.round(hub.appState.appearance.cornerRadius)
                    color: hub.appState.appearance.palette.text
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }

                Slider {
                    objectName: "radiusSlider"
                    width: parent.width
                    from: 0
                    to: 48
                    value: hub.appState.appearance.cornerRadius
                    Accessible.name: "Radius"
                    onMoved: hub.appState.appearance.setRadius(value)
                }
            }

            BuilderPreview {
                objectName: "lookBuilder"
                width: parent.width
                appearance: hub.appState.appearance
                texts: hub.texts
            }
        }
    }

    Component {
        id: chatPage

        Page {
            MessageThemePicker {
                width: parent.width
                appearance: hub.appState.appearance
            }

            ChatWallpaperPicker {
                width: parent.width
                appearance: hub.appState.appearance
                texts: hub.texts
            }

            Text {
                text: "Reply swipe"
                color: hub.appState.appearance.palette.text
                font.pixelSize: 15
                font.weight: Font.Bold
            }

            SegmentedChoice {
                objectName: "replySwipe"
                width: parent.width
                colors: hub.appState.appearance.palette
                feedback: hub.appState.appearance
                current: hub.appState.appearance.replySwipe
                options: [
                    { "value": "left", "label": "Left", "icon": "arrow_back" },
                    { "value": "right", "label": "Right", "icon": "arrow_forward" }
                ]
                onChosen: (value) => hub.appState.appearance.setReplySwipe(value)
            }

            InputModePicker {
                width: parent.width
                appearance: hub.appState.appearance
                texts: hub.texts
            }
        }
    }

    Component {
        id: feelPage

        Page {
            HapticSettingsPanel {
                width: parent.width
                appearance: hub.appState.appearance
            }
        }
    }

    Component {
        id: navPage

        Page {
            NavigationLayoutPicker {
                width: parent.width
                appearance: hub.appState.appearance
            }

            BuilderPreview {
                objectName: "navBuilder"
                width: parent.width
                appearance: hub.appState.appearance
                texts: hub.texts
            }
        }
    }

    Component {
        id: legalPage

        Page {
            LegalConsentPanel {
                width: parent.width
                colors: hub.appState.appearance.palette
                cornerRadius: hub.appState.appearance.cornerRadius
                account: hub.appState.account
                texts: hub.texts
            }
        }
    }
}
