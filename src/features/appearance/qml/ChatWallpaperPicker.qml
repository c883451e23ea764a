pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The chat room wallpaper: a strip of preset tiles and a tile that picks an
// image file, who sees it, and whether a person's own wallpaper wins over a
// shared one. Tiles are named "chatWallpaper_<id>" and "chatWallpaperFile".
SoftPanel {
    id: picker

    required property AppearanceStore appearance
    required property var texts

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius

    Accessible.role: Accessible.Grouping
    Accessible.name: "Chat wallpapers"

    Item {
        width: parent.width
        height: 46

        SoftIcon {
            id: headerIcon

            tint: picker.appearance.palette.primary
            icon: "forum"
        }

        Text {
            anchors.left: headerIcon.right
            anchors.leftMargin: 12
            anchors.right: removeButton.visible ? removeButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Chat wallpapers"
            elide: Text.ElideRight
            color: picker.appearance.palette.text
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        TextAction {
            id: removeButton

            objectName: "removeChatWallpaper"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width / 2)
            visible: picker.appearance.customChatWallpaperPath !== ""
            tint: picker.appearance.palette.primary
            glyph: "close"
            text: picker.texts.removeWallpaper
            onClicked: picker.appearance.clearCustomChatWallpaper()
        }
    }

    Flickable {
        width: parent.width
        height: 118
        contentWidth: strip.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        Row {
            id: strip

            height: parent.height
            spacing: 10

            Repeater {
                model: picker.appearance.wallpaperPresets()

                delegate: WallpaperPresetCard {
                    required property var modelData

                    objectName: "chatWallpaper_" + modelData.id
                    width: 130
                    height: strip.height
                    padding: 12
                    colors: picker.appearance.palette
                    cornerRadius: picker.appearance.cornerRadius
                    preset: modelData
                    selected: picker.appearance.customChatWallpaperPath === ""
                              && picker.appearance.chatWallpaperPreset.id === modelData.id
                    idleBorderWidth: 0
                    idleBorderColor: "transparent"
                    iconColor: "white"
                    labelColor: "white"
                    animationDuration: 220
                    onClicked: picker.appearance.setChatWallpaperPreset(modelData)
                }
            }

            AbstractButton {
                id: fileTile

                objectName: "chatWallpaperFile"
                width: 130
                height: strip.height
                padding: 12
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                text: picker.texts.fromGallery
                Accessible.role: Accessible.Button
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: picker.appearance.startPickCustomChatWallpaper()

                background: Item {
                    SoftDecoration {
                        anchors.fill: parent
                        colors: picker.appearance.palette
                        cornerRadius: picker.appearance.cornerRadius
                        color: picker.appearance.palette.primary
                        fillOpacity: fileTile.hovered ? 0.16 : 0.1
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: Math.min(picker.appearance.cornerRadius, width / 2, height / 2)
                        color: "transparent"
                        border.width: 2
                        border.color: picker.appearance.palette.primary
                        visible: fileTile.visualFocus
                    }
                }

                contentItem: Item {
                    VeluntGlyph {
                        icon: "add_photo_alternate"
                        size: 30
                        color: picker.appearance.palette.primary
                    }

                    Text {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        text: fileTile.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: picker.appearance.palette.text
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    SegmentedChoice {
        objectName: "chatWallpaperScope"
        width: parent.width
        colors: picker.appearance.palette
        feedback: picker.appearance
        current: picker.appearance.chatWallpaperScope
        options: [
            { "value": "me", "label": "Only me", "icon": "person" },
            { "value": "all", "label": "Everyone", "icon": "groups" }
        ]
        onChosen: (value) => picker.appearance.setChatWallpaperScope(value)
    }

    // The switch row: a tap anywhere on it flips the switch.
    Rectangle {
        width: parent.width
        height: Math.max(switchTexts.height + 24, 64)
        radius: Math.min(picker.appearance.cornerRadius, height / 2)
        color: Qt.alpha(picker.appearance.palette.background, 0.58)
        border.width: 1
        border.color: Qt.alpha(picker.appearance.palette.text, 0.08)

        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: picker.appearance.setKeepPersonalChatWallpaper(!picker.appearance.keepPersonalChatWallpaper)
        }

        Column {
            id: switchTexts

            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18 - keepSwitch.width - 16
            spacing: 4

            Text {
                width: parent.width
                text: "Personal wallpaper wins"
                wrapMode: Text.Wrap
                color: picker.appearance.palette.text
                font.pixelSize: 15
                font.weight: Font.Bold
            }

            Text {
                width: parent.width
                text: "Shared chat wallpaper will not override a person who set their own."
                wrapMode: Text.Wrap
                color: Qt.alpha(picker.appearance.palette.text, 0.64)
                font.pixelSize: 13
            }
        }

        Switch {
            id: keepSwitch

            objectName: "keepPersonalChatWallpaper"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            checked: picker.appearance.keepPersonalChatWallpaper
            Accessible.name: "Personal wallpaper wins"
            onToggled: picker.appearance.setKeepPersonalChatWallpaper(checked)
        }
    }
}
