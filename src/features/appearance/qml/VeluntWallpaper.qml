import QtQuick
import Velunt.Core
import Velunt.Appearance

// The background of the splash, the entry screens, the shell and the chat room:
// the user's image when one is set and still exists on disk, else the preset's
// procedural painting; always over a diagonal gradient and under a light veil
// of the page colour. It draws from the appearance it is given, which it also
// asks whether the image is still there.
Item {
    id: wallpaper

    required property AppearanceStore appearance
    property bool compact: false
    // The preset to paint; null means the app's wallpaper preset.
    property var preset: null
    // The image to show; empty means the app's custom image, if any.
    property string imagePath: ""
    // Strength of the veil; negative means the default for what is shown.
    property real overlayOpacity: -1
    // Rounded corners, and the area a chat room covers left out.
    property real cornerRadius: 0
    property bool cutOut: false

    // Named apart from Item.palette, the Controls palette.
    readonly property var colorScheme: appearance.palette
    readonly property var shownPreset: preset ? preset : appearance.wallpaperPreset
    readonly property string shownImagePath: VeluntWallpaperRules.effectiveImagePath(
        imagePath, appearance.customWallpaperPath)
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

    // The gradient's colours glide when the preset or the palette changes.
    property color gradient0: gradientColor(0)
    property color gradient1: gradientColor(1)
    property color gradient2: gradientColor(2)
    property color gradient3: gradientColor(3)
    Behavior on gradient0 { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
    Behavior on gradient1 { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
    Behavior on gradient2 { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }
    Behavior on gradient3 { ColorAnimation { duration: 420; easing.type: Easing.OutCubic } }

    // A C++ call is re-run only when an argument changes; the revision is
    // passed so the file is looked for again at every notification.
    function imageExists(path, revision) {
        return appearance.fileExists(path)
    }

    function gradientColor(index) {
        const colors = gradientColors
        return colors.length > 0 ? colors[index % colors.length] : "transparent"
    }

    Accessible.ignored: true
    // A preset is one painted texture, corners and cut-out included. An image
    // lies between the painted gradient and the veil: those three are
    // flattened into one layer, which a caller's effect may then mask.
    layer.enabled: imageUsed

    Connections {
        target: wallpaper.appearance

        function onViewChanged() {
            wallpaper.stateRevision++
        }
    }

    VeluntWallpaperPainter {
        objectName: "wallpaperPainter"
        anchors.fill: parent
        gradient: [wallpaper.gradient0, wallpaper.gradient1, wallpaper.gradient2, wallpaper.gradient3]
        bandsShown: !wallpaper.imageUsed
        colors: wallpaper.shownPreset.colors
        compact: wallpaper.compact
        dark: wallpaper.colorScheme.dark
        veilColor: wallpaper.colorScheme.background
        veilOpacity: wallpaper.imageUsed ? 0 : wallpaper.veilOpacity
        cornerRadius: wallpaper.cornerRadius
        cutOut: wallpaper.cutOut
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

    Rectangle {
        objectName: "wallpaperVeil"
        anchors.fill: parent
        // Over an image only: over a preset the painter draws the veil itself.
        visible: wallpaper.imageUsed
        color: wallpaper.colorScheme.background
        opacity: wallpaper.veilOpacity
    }
}
