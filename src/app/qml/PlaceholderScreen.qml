import QtQuick
import Velunt.Core
import Velunt.Appearance

// Stands for a screen that is not built yet: shows its name over the app
// wallpaper so routing can be seen and tested.
Item {
    id: placeholder

    required property VeluntState appState
    property string title

    Accessible.role: Accessible.Pane
    Accessible.name: title

    VeluntWallpaper {
        anchors.fill: parent
        appearance: placeholder.appState.appearance
    }

    Text {
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        text: placeholder.title
        color: placeholder.appState.appearance.palette.text
        font.pixelSize: 28
        font.bold: true
    }
}
