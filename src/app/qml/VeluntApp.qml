import QtQuick
import QtQuick.Controls.Material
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
    Behavior on themePrimary { ColorAnimation { duration: 200 } }
    Behavior on themeBackground { ColorAnimation { duration: 200 } }
    Behavior on themeText { ColorAnimation { duration: 200 } }

    Material.theme: appState && appState.appearance.palette.dark ? Material.Dark : Material.Light
    Material.primary: themePrimary
    Material.accent: themePrimary
    Material.background: themeBackground
    Material.foreground: themeText

    readonly property string route: appState ? appState.route : ""
    readonly property var screens: ({
        "splash": "BootSplash.qml",
        "onboarding": "OnboardingFlow.qml",
        "auth": "AuthFlow.qml",
        "profileSetup": "ProfileSetupFlow.qml",
        "shell": "VeluntShell.qml"
    })

    Component.onCompleted: {
        if (!appState)
            appState = ownState.createObject(app)
    }

    onRouteChanged: {
        if (route)
            home.setSource(screens[route], { "appState": appState })
    }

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
}
