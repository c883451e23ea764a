import QtQuick
import Velunt.Core

// The window and its first frame. The splash is drawn with Qt Quick alone;
// the app itself (VeluntApp, with Qt Quick Controls and their style) is
// compiled and created after that frame and then takes the splash's place,
// so loading the controls costs the first frame nothing.
Window {
    id: window

    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Velunt"
    color: state.appearance.palette.background

    VeluntState {
        id: state
    }

    // Gone once the app shows its first screen, with the pictures it holds.
    // Made with its state as it is created, so no binding of it ever reads a
    // missing state.
    Loader {
        anchors.fill: parent
        z: 1
        active: !(app.item && app.item.screenShown)
        Component.onCompleted: setSource("BootSplash.qml", { "appState": state })
    }

    Loader {
        id: app

        objectName: "app"
        anchors.fill: parent
        focus: true
        asynchronous: true
    }

    function buildApp() {
        if (app.status === Loader.Null)
            app.setSource("VeluntApp.qml", { "appState": state })
    }

    // Started once the first frame is out, so that building the app does not
    // hold that frame up; a window that is not shown yet builds it anyway.
    Connections {
        target: window
        enabled: app.status === Loader.Null
        function onFrameSwapped() {
            window.buildApp()
        }
    }
    Timer {
        interval: 1000
        running: app.status === Loader.Null
        onTriggered: window.buildApp()
    }
}
