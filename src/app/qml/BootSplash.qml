import QtQuick
import Velunt
import Qt5Compat.GraphicalEffects

// Shown while the stored session is being restored: the wallpaper behind, the
// logo in a soft circle and a still progress bar. No controls; the only text is
// the offline line, when the server cannot be asked yet.
Item {
    id: splash
    objectName: "bootSplash"

    required property VeluntState appState
    readonly property var colorScheme: appState.appearance.palette

    Accessible.role: Accessible.Pane
    Accessible.name: "Velunt"

    VeluntWallpaper {
        anchors.fill: parent
        appState: splash.appState
        preset: splash.appState.appearance.wallpaperPreset
        imagePath: splash.appState.appearance.customWallpaperPath
        overlayOpacity: splash.colorScheme.dark ? 0.36 : 0.18
    }

    OfflineBanner {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        appState: splash.appState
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
                color: Qt.rgba(splash.colorScheme.primary.r, splash.colorScheme.primary.g,
                               splash.colorScheme.primary.b, 0.32)
            }

            Rectangle {
                id: badge
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(splash.colorScheme.surface.r, splash.colorScheme.surface.g,
                               splash.colorScheme.surface.b, 0.82)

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
            color: Qt.rgba(splash.colorScheme.surface.r, splash.colorScheme.surface.g,
                           splash.colorScheme.surface.b, 0.42)

            Rectangle {
                width: parent.width * 0.62
                height: parent.height
                radius: height / 2
                color: splash.colorScheme.primary
            }
        }
    }
}
