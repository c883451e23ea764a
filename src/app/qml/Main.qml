import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt

ApplicationWindow {
    id: window
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Velunt"
    font.family: "Comfortaa"

    // Dialogs and drop-down lists live in the window's overlay, outside the
    // app's item tree: they take the theme from here.
    Material.theme: app.Material.theme
    Material.primary: app.Material.primary
    Material.accent: app.Material.accent
    Material.background: app.Material.background
    Material.foreground: app.Material.foreground

    VeluntApp {
        id: app

        anchors.fill: parent
    }
}
