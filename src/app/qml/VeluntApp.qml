import QtQuick
import Velunt

// The root view: owns the one VeluntState of the run (tests may hand one in) and
// shows the home screen its route names; a screen is rebuilt only when the
// route changes, so its own input survives state updates.
Item {
    id: app

    property VeluntState appState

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
        color: app.appState ? app.appState.palette.background : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Loader {
        id: home
        objectName: "home"
        anchors.fill: parent
    }
}
