import QtQuick
import Velunt.Core
import Velunt
import Velunt.Appearance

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
        appearance: splash.appState.appearance
        preset: splash.appState.appearance.wallpaperPreset
        imagePath: splash.appState.appearance.customWallpaperPath
        overlayOpacity: splash.colorScheme.dark ? 0.36 : 0.18
    }

    OfflineBanner {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        colors: splash.appState.appearance.palette
        cornerRadius: splash.appState.appearance.cornerRadius
        text: splash.appState.offlineNotice
    }

    // The logo in its soft circle and the progress bar, drawn as one picture.
    SplashBadge {
        objectName: "brandImage"
        anchors.centerIn: parent
        // Centred on the circle and the bar, not on the glow above them.
        anchors.verticalCenterOffset: -glowOverhang / 2
        primary: splash.colorScheme.primary
        surface: splash.colorScheme.surface
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Velunt"
    }
}
