import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt
import Velunt.Appearance

// The main frame of a signed-in user: the page of the selected destination over
// the app wallpaper, and the navigation bar where the user put it (as far as the
// window size allows). Changing destination cross-fades the pages.
Item {
    id: shell

    objectName: "veluntShell"

    required property VeluntState appState

    // Where the bar goes at this size: "top", "left", "right", "bottom" or "split".
    // Reading the size ties the answer to it; an unsized shell has no choice yet.
    readonly property string placement: adaptive.width > 0 && adaptive.height > 0
                                        ? adaptive.resolvePlacement(appState.appearance.navPlacement) : "bottom"
    readonly property bool railPlacement: placement === "left" || placement === "right"
    readonly property string destinationId: {
        const order = appState.appearance.tabOrder
        const index = appState.selectedTab
        return index >= 0 && index < order.length ? order[index].id : ""
    }
    readonly property int switchMs: scaledDuration(260, appState.appearance.motionScale)
    // The screen of each destination (by its module's folder) and what it is
    // given besides the state; any other id shows the profile. Stand-ins are
    // replaced as screens are built.
    readonly property var pages: ({
        "books": ["Books/BooksScreen.qml", {}],
        "exchange": ["Exchange/ExchangeScreen.qml", {}],
        "cloud": ["Files/CloudScreen.qml", {}],
        "chats": ["Chats/ChatsScreen.qml", {}],
        "profile": ["Account/ProfileScreen.qml", {}]
    })

    // A call into C++ is re-run only when an argument changes: motionScale is
    // passed so the duration follows it.
    function scaledDuration(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    function showDestination(animated) {
        const id = pages[destinationId] ? destinationId : "profile"
        const [file, extra] = pages[id]
        const properties = Object.assign({ "appState": appState, "objectName": "page_" + id }, extra)
        const operation = animated && switchMs > 0 ? StackView.ReplaceTransition : StackView.Immediate
        pageStack.replace(null, Qt.resolvedUrl(file), properties, operation)
    }

    onDestinationIdChanged: showDestination(true)
    Component.onCompleted: showDestination(false)

    VeluntAdaptive {
        id: adaptive
    }
    // The size goes in through Binding elements: a binding declared on the
    // object would run lazily when a reader first asks, and setting its second
    // half inside that reader's evaluation re-triggers the reader (a binding loop).
    Binding { target: adaptive; property: "width"; value: shell.width }
    Binding { target: adaptive; property: "height"; value: shell.height }

    // Declared first so keyboard focus reaches the navigation before the page;
    // drawn above the page, which it overlaps in the bottom placements.
    SoftNavBar {
        id: bar

        z: 1
        appState: shell.appState
        vertical: shell.railPlacement
        split: shell.placement === "split"
        // At the top the bar keeps the gutter at its sides and 12 above it.
        margin: shell.placement === "top"
                ? { "left": adaptive.gutter, "top": 12, "right": adaptive.gutter, "bottom": 0 } : null
        x: shell.placement === "right" ? shell.width - width : 0
        y: shell.placement === "top" || shell.railPlacement ? 0 : shell.height - height
        width: shell.railPlacement ? implicitWidth : shell.width
        height: shell.railPlacement ? shell.height : implicitHeight
    }

    Item {
        id: stage

        objectName: "shellStage"
        x: shell.placement === "left" ? bar.width : 0
        y: shell.placement === "top" ? bar.height : 0
        width: shell.width - (shell.railPlacement ? bar.width : 0)
        height: shell.height - y

        VeluntWallpaper {
            anchors.fill: parent
            appearance: shell.appState.appearance
            // Not drawn where an opaque room covers it. Over an image the
            // layer is cut instead; the software renderer cannot draw that
            // mesh, so it shows the whole layer.
            cutOut: true
            layer.effect: GraphicsInfo.api === GraphicsInfo.Software ? null : cutOutBackdrop
        }

        Component {
            id: cutOutBackdrop

            BackdropWithCutouts {}
        }

        // Above the page while the server cannot confirm the session.
        OfflineBanner {
            id: offlineBanner

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: shown ? adaptive.gutter : 0
            colors: shell.appState.appearance.palette
            cornerRadius: shell.appState.appearance.cornerRadius
            text: shell.appState.offlineNotice
        }

        StackView {
            id: pageStack

            objectName: "shellPage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.top: offlineBanner.bottom

            replaceEnter: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: shell.switchMs
                    easing.type: Easing.OutCubic
                }
            }
            replaceExit: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: shell.switchMs
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
}
