import QtQuick
import Velunt
import Qt5Compat.GraphicalEffects

// Shown while the stored session is being restored: the wallpaper behind, the
// logo in a soft circle and a still progress bar. No controls, no text.
Item {
    id: splash
    objectName: "bootSplash"

    required property VeluntState appState
    readonly property var palette: appState.palette
    readonly property var wallpaperColors: appState.wallpaperPreset.colors

    Accessible.role: Accessible.Pane
    Accessible.name: "Velunt"

    Rectangle {
        anchors.fill: parent
        opacity: splash.palette.dark ? 0.36 : 0.18
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0.0; color: splash.wallpaperColors[0] }
            GradientStop { position: 0.35; color: splash.wallpaperColors[1] }
            GradientStop { position: 0.7; color: splash.wallpaperColors[2] }
            GradientStop { position: 1.0; color: splash.wallpaperColors[3] }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 28

        Item {
            width: 112
            height: 112
            anchors.horizontalCenter: parent.horizontalCenter

            DropShadow {
                anchors.fill: badge
                source: badge
                radius: 24
                samples: 33
                verticalOffset: 10
                color: Qt.rgba(splash.palette.primary.r, splash.palette.primary.g,
                               splash.palette.primary.b, 0.32)
            }

            Rectangle {
                id: badge
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(splash.palette.surface.r, splash.palette.surface.g,
                               splash.palette.surface.b, 0.82)

                Image {
                    objectName: "brandImage"
                    anchors.fill: parent
                    anchors.margins: 18
                    source: "qrc:/assets/branding/velunt-logo.svg"
                    sourceSize.width: 152
                    sourceSize.height: 152
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
            }
        }

        Rectangle {
            objectName: "splashProgress"
            width: 188
            height: 8
            radius: height / 2
            anchors.horizontalCenter: parent.horizontalCenter
            color: Qt.rgba(splash.palette.surface.r, splash.palette.surface.g,
                           splash.palette.surface.b, 0.42)

            Rectangle {
                width: parent.width * 0.62
                height: parent.height
                radius: height / 2
                color: splash.palette.primary
            }
        }
    }
}
