pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The app wallpaper: a strip of the preset tiles and, last, the tile that picks
// an image file. While an image is set the header offers to remove it, which
// brings the preset back. Tiles are named "wallpaperPreset_<id>" and
// "wallpaperFileCard".
SoftPanel {
    id: picker

    required property AppearanceStore appearance
    required property var texts

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius

    Accessible.role: Accessible.Grouping
    Accessible.name: texts.wallpapers

    Item {
        width: parent.width
        height: 46

        SoftIcon {
            id: headerIcon

            tint: picker.appearance.palette.primary
            icon: "wallpaper"
        }

        Text {
            anchors.left: headerIcon.right
            anchors.leftMargin: 12
            anchors.right: removeButton.visible ? removeButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: picker.texts.wallpapers
            elide: Text.ElideRight
            color: picker.appearance.palette.text
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        TextAction {
            id: removeButton

            objectName: "removeWallpaper"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width / 2)
            visible: picker.appearance.customWallpaperPath !== ""
            tint: picker.appearance.palette.primary
            glyph: "close"
            text: picker.texts.removeWallpaper
            onClicked: picker.appearance.clearCustomWallpaper()
        }
    }

    Flickable {
        width: parent.width
        height: 132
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

                    objectName: "wallpaperPreset_" + modelData.id
                    height: strip.height
                    colors: picker.appearance.palette
                    cornerRadius: picker.appearance.cornerRadius
                    preset: modelData
                    selected: picker.appearance.customWallpaperPath === ""
                              && picker.appearance.wallpaperPreset.id === modelData.id
                    onClicked: picker.appearance.setWallpaperPreset(modelData)
                }
            }

            WallpaperFileCard {
                objectName: "wallpaperFileCard"
                height: strip.height
                appearance: picker.appearance
                texts: picker.texts
            }
        }
    }
}
