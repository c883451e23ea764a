import QtQuick
import Velunt
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Velunt"

    VeluntApp {
        anchors.fill: parent
    }
}
