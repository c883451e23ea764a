import QtQuick
import QtQuick.Shapes
import Velunt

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

            // A soft shadow drawn as a radial gradient: it looks like a blur and,
            // unlike a blur effect, needs no shader built at start.
            Shape {
                id: splashShadow

                readonly property real reach: 24
                readonly property color shade: splash.colorScheme.primary
                x: -reach
                y: 10 - reach
                width: badge.width + 2 * reach
                height: width

                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: badge.width / 2 + splashShadow.reach
                        centerY: centerX
                        centerRadius: centerX
                        focalX: centerX
                        focalY: centerX
                        GradientStop { position: 0.5; color: Qt.alpha(splashShadow.shade, 0.32) }
                        GradientStop { position: 1; color: Qt.alpha(splashShadow.shade, 0) }
                    }
                    PathAngleArc {
                        centerX: badge.width / 2 + splashShadow.reach
                        centerY: centerX
                        radiusX: centerX
                        radiusY: centerX
                        sweepAngle: 360
                    }
                }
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
