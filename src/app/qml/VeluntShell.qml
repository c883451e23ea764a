import QtQuick
import Velunt.Core
import Velunt
import Velunt.Appearance

// The main frame of a signed-in user: the page of the selected destination over
// the app wallpaper, and the navigation bar where the user put it (as far as the
// window size allows). Changing destination cross-fades the pages. A page is
// made on its destination's first visit and then kept, hidden and not drawn,
// while another is shown: going back shows it as it was left, without building
// the whole screen again.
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

    // The pages made so far, by destination id.
    property var madePages: ({})

    function pageFor(id) {
        if (!madePages[id]) {
            const [file, extra] = pages[id]
            const component = Qt.createComponent(Qt.resolvedUrl(file))
            const properties = Object.assign({
                "appState": appState,
                "objectName": "page_" + id,
                "visible": false,
                "width": Qt.binding(() => pageHost.width),
                "height": Qt.binding(() => pageHost.height)
            }, extra)
            madePages[id] = component.createObject(pageHost, properties)
        }
        return madePages[id]
    }

    function showDestination(animated) {
        const page = pageFor(pages[destinationId] ? destinationId : "profile")
        const previous = pageHost.currentItem
        const fade = animated && switchMs > 0 && previous !== null && previous !== page
        crossFade.stop()
        for (const id in madePages) {
            madePages[id].layer.enabled = false
            if (madePages[id] !== page && (madePages[id] !== previous || !fade))
                madePages[id].visible = false
        }
        pageHost.currentItem = page
        page.visible = true
        if (fade) {
            // Each page is drawn once into a layer, and the fade only blends the two
            // layers; drawn item by item, every frame of it would paint both pages
            // whole again.
            page.layer.enabled = true
            previous.layer.enabled = true
            fadeIn.target = page
            fadeOut.target = previous
            pageHost.leaving = previous
            crossFade.start()
        } else {
            page.opacity = 1
        }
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

        // Holds the pages; only the current one is visible, and the one left
        // behind while it fades out.
        Item {
            id: pageHost

            property Item currentItem: null
            property Item leaving: null
            readonly property bool busy: crossFade.running

            objectName: "shellPage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.top: offlineBanner.bottom
        }

        ParallelAnimation {
            id: crossFade

            onFinished: {
                pageHost.leaving.visible = false
                pageHost.leaving.layer.enabled = false
                pageHost.currentItem.layer.enabled = false
            }

            NumberAnimation {
                id: fadeIn

                property: "opacity"
                from: 0
                to: 1
                duration: shell.switchMs
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                id: fadeOut

                property: "opacity"
                to: 0
                duration: shell.switchMs
                easing.type: Easing.OutCubic
            }
        }
    }
}
