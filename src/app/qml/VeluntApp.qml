import QtQuick
import Velunt

// The root view: owns the one VeluntState of the run (tests may hand one in) and
// shows the home screen its route names, rebuilt whenever the state changes.
Item {
    id: app

    property VeluntState appState: null

    Component.onCompleted: {
        if (!appState)
            appState = ownState.createObject(app)
    }

    Component { id: ownState; VeluntState {} }

    readonly property var screens: ({
        "splash": splash,
        "onboarding": onboarding,
        "auth": auth,
        "profileSetup": profileSetup,
        "shell": shell
    })

    Rectangle {
        anchors.fill: parent
        color: app.appState ? app.appState.palette.background : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Loader {
        id: home
        objectName: "home"
        anchors.fill: parent
        sourceComponent: app.appState ? app.screens[app.appState.route] : null
    }

    Component { id: splash; BootSplash { appState: app.appState } }
    Component { id: onboarding; OnboardingFlow { appState: app.appState } }
    Component { id: auth; AuthFlow { appState: app.appState } }
    Component { id: profileSetup; ProfileSetupFlow { appState: app.appState } }
    Component { id: shell; VeluntShell { appState: app.appState } }
}
