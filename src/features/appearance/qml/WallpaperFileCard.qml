pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance

// The last tile of the wallpaper strip: picks an image file for the app
// wallpaper. While the chosen image is there it fills the tile, which is then
// marked; a file deleted since shows the plain tile again.
AbstractButton {
    id: card

    required property AppearanceStore appearance
    required property var texts

    // Looked for again at every state notification (see VeluntWallpaper).
    property int stateRevision: 0
    readonly property bool present: imagePresent(appearance.customWallpaperPath, stateRevision)
    readonly property color primary: appearance.palette.primary
    readonly property real radius: Math.min(appearance.cornerRadius, width / 2, height / 2)

    // Calls into C++ are re-run only when an argument changes: these take
    // what their answer depends on.
    function imagePresent(path, revision) {
        return path !== "" && appearance.fileExists(path)
    }

    implicitWidth: 136
    implicitHeight: 132
    padding: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: texts.fromGallery
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: present
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: appearance.startPickCustomWallpaper()

    Connections {
        target: card.appearance

        function onViewChanged() {
            card.stateRevision++
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Qt.alpha(card.primary, card.hovered ? 0.16 : 0.1)
        }

        Item {
            anchors.fill: parent
            visible: card.present
            layer.enabled: card.present
            layer.effect: RoundedCorners {
                radius: card.radius
            }

            Image {
                objectName: "wallpaperFileImage"
                anchors.fill: parent
                source: card.present ? VeluntWallpaperRules.imageUrl(card.appearance.customWallpaperPath) : ""
                sourceSize.width: 272
                sourceSize.height: 264
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
            }

            // Keeps the white icon and label readable on light images.
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.4; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.38) }
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: "transparent"
            border.width: card.present ? 3 : card.visualFocus ? 2 : 1
            border.color: card.present || card.visualFocus ? card.primary : Qt.alpha(card.primary, 0.12)

            Behavior on border.width { NumberAnimation { duration: 240 } }
            Behavior on border.color { ColorAnimation { duration: 240 } }
        }
    }

    contentItem: Item {
        VeluntGlyph {
            icon: "photo_library"
            size: 30
            color: card.present ? "white" : card.primary
        }

        Text {
            anchors.bottom: parent.bottom
            width: parent.width
            text: card.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: card.present ? "white" : card.appearance.palette.text
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }
}
