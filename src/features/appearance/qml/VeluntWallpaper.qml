import QtQuick
import QtQuick.Shapes
import Velunt

// The background of the splash, the entry screens, the shell and the chat room:
// the user's image when one is set and still exists on disk, else the preset's
// procedural painting; always over a diagonal gradient and under a light veil
// of the page colour.
Item {
    id: wallpaper

    required property VeluntState appState
    property bool compact: false
    // The preset to paint; null means the app's wallpaper preset.
    property var preset: null
    // The image to show; empty means the app's custom image, if any.
    property string imagePath: ""
    // Strength of the veil; negative means the default for what is shown.
    property real overlayOpacity: -1

    // Named apart from Item.palette, the Controls palette.
    readonly property var colorScheme: appState.appearance.palette
    readonly property var shownPreset: preset ? preset : appState.appearance.wallpaperPreset
    readonly property string shownImagePath: VeluntWallpaperRules.effectiveImagePath(
        imagePath, appState.appearance.customWallpaperPath)
    // Checked again at every state notification, so a deleted file quietly
    // falls back to the preset.
    property int stateRevision: 0
    readonly property bool imageUsed: imageExists(shownImagePath, stateRevision)
    readonly property var gradientColors: imageUsed
        ? [colorScheme.background, Qt.tint(colorScheme.background, Qt.alpha(colorScheme.surface, 1 / 3)),
           Qt.tint(colorScheme.background, Qt.alpha(colorScheme.surface, 2 / 3)), colorScheme.surface]
        : shownPreset.colors
    readonly property real veilOpacity: overlayOpacity >= 0
        ? overlayOpacity : VeluntWallpaperRules.defaultVeilOpacity(imageUsed, colorScheme.dark)

    // A C++ call is re-run only when an argument changes; the revision is
    // passed so the file is looked for again at every notification.
    function imageExists(path, revision) {
        return appState.appearance.fileExists(path)
    }

    function gradientColor(index) {
        const colors = gradientColors
        return colors.length > 0 ? colors[index % colors.length] : "transparent"
    }

    Accessible.ignored: true
    // Flattened into one texture: the gradient, painting and veil change
    // rarely, and redrawing three full-window layers at every frame of a
    // scroll costs a software renderer most of its frame.
    layer.enabled: true

    Connections {
        target: wallpaper.appState.appearance

        function onViewChanged() {
            wallpaper.stateRevision++
        }
    }

    Shape {
        id: backdrop

        anchors.fill: parent

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: backdrop.width
                y2: backdrop.height

                GradientStop {
                    position: 0
                    color: wallpaper.gradientColor(0)
                    Behavior on color { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
                }
                GradientStop {
                    position: 1 / 3
                    color: wallpaper.gradientColor(1)
                    Behavior on color { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
                }
                GradientStop {
                    position: 2 / 3
                    color: wallpaper.gradientColor(2)
                    Behavior on color { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
                }
                GradientStop {
                    position: 1
                    color: wallpaper.gradientColor(3)
                    Behavior on color { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
                }
            }

            startX: 0
            startY: 0
            PathLine { x: backdrop.width; y: 0 }
            PathLine { x: backdrop.width; y: backdrop.height }
            PathLine { x: 0; y: backdrop.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Image {
        id: image

        objectName: "wallpaperImage"
        anchors.fill: parent
        visible: wallpaper.imageUsed
        source: wallpaper.imageUsed ? VeluntWallpaperRules.imageUrl(wallpaper.shownImagePath) : ""
        // Decode once at screen size: covers any window without reloading on resize.
        sourceSize.width: Screen.width
        sourceSize.height: Screen.height
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
    }

    VeluntWallpaperPainter {
        objectName: "wallpaperPainter"
        anchors.fill: parent
        visible: !wallpaper.imageUsed
        colors: wallpaper.shownPreset.colors
        compact: wallpaper.compact
        dark: wallpaper.colorScheme.dark
    }

    Rectangle {
        objectName: "wallpaperVeil"
        anchors.fill: parent
        color: wallpaper.colorScheme.background
        opacity: wallpaper.veilOpacity
    }
}
