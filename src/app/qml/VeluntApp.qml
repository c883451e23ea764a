import QtQuick
import QtQuick.Controls.Material
import Velunt.Core
import Velunt

// The root view: owns the one VeluntState of the run (tests may hand one in) and
// shows the home screen its route names; a screen is rebuilt only when the
// route changes, so its own input survives state updates. It also applies the
// theme: Material controls take their colours from the palette, and palette
// changes glide over 200 ms.
Item {
    id: app

    property VeluntState appState

    property color themePrimary: appState ? appState.appearance.palette.primary : "#6677ff"
    property color themeBackground: appState ? appState.appearance.palette.background : "#f5f8ff"
    property color themeText: appState ? appState.appearance.palette.text : "#222a44"
    // Changes glide; the first colours are there at once, not faded in from black.
    property bool themeShown: false
    Behavior on themePrimary { enabled: app.themeShown; ColorAnimation { duration: 200 } }
    Behavior on themeBackground { enabled: app.themeShown; ColorAnimation { duration: 200 } }
    Behavior on themeText { enabled: app.themeShown; ColorAnimation { duration: 200 } }

    Material.theme: appState && appState.appearance.palette.dark ? Material.Dark : Material.Light
    Material.primary: themePrimary
    Material.accent: themePrimary
    Material.background: themeBackground
    Material.foreground: themeText

    readonly property string route: appState ? appState.route : ""
    // True once the screen of the route is there to be drawn.
    readonly property bool screenShown: home.status === Loader.Ready
    readonly property var screens: ({
        "splash": "BootSplash.qml",
        "onboarding": "OnboardingFlow.qml",
        "auth": "AuthFlow.qml",
        "profileSetup": "ProfileSetupFlow.qml",
        "shell": "VeluntShell.qml"
    })

    // Screens seen once per sign-in: what they built is given back when they go.
    readonly property var entryRoutes: ["onboarding", "auth", "profileSetup"]
    property string shownRoute

    function showRoute() {
        if (!route)
            return
        const leftEntry = entryRoutes.indexOf(shownRoute) >= 0 && entryRoutes.indexOf(route) < 0
        shownRoute = route
        home.setSource(screens[route], { "appState": appState })
        if (leftEntry)
            releaseEntry.restart()
    }

    // Given a state (the window's, or a test's), the route is known at once;
    // otherwise it follows the state made here.
    Component.onCompleted: {
        if (appState)
            showRoute()
        else
            appState = ownState.createObject(app)
        themeShown = true
    }

    onRouteChanged: showRoute()

    // Dialogs and drop-down lists live in the window's overlay, outside this
    // item: the window takes the theme too.
    Binding { target: app.Window.window; property: "Material.theme"; value: app.Material.theme }
    Binding { target: app.Window.window; property: "Material.primary"; value: app.Material.primary }
    Binding { target: app.Window.window; property: "Material.accent"; value: app.Material.accent }
    Binding { target: app.Window.window; property: "Material.background"; value: app.Material.background }
    Binding { target: app.Window.window; property: "Material.foreground"; value: app.Material.foreground }

    Component {
        id: ownState
        VeluntState {}
    }

    Rectangle {
        anchors.fill: parent
        color: app.themeBackground
    }

    Loader {
        id: home
        objectName: "home"
        anchors.fill: parent
    }

    // The screen that went is deleted once control is back in the event
    // loop; its memory is released after that, when the next screen is up.
    Timer {
        id: releaseEntry

        interval: 500
        onTriggered: UnusedMemory.release(app.Window.window)
    }
}
