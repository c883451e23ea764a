import QtQuick
import QtQuick.Controls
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

    VeluntApp {
        anchors.fill: parent
    }
}
