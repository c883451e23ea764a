import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance
import Velunt.Legal

// The first-start walk through four swipeable pages: language, colours and
// wallpaper, chat input, layout and legal consent. Every choice applies at
// once through its setter; onboarding ends only when both legal documents are
// accepted.
Item {
    id: root

    objectName: "onboardingFlow"

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    readonly property int page: pages.currentIndex
    readonly property bool lastPage: page === pages.count - 1
    readonly property real margin: adaptive.gutter

    // Glides to a page over 360 ms (ease-out cubic), then makes it current.
    function goTo(index) {
        pageMove.stop()
        pageMove.pageIndex = index
        const list = pages.contentItem as ListView
        pageMove.to = list.originX + index * (list.width + list.spacing)
        pageMove.start()
    }

    function skip() {
        if (appState.account.legalAccepted()) {
            appState.account.finishOnboarding()
            return
        }
        goTo(pages.count - 1)
        snackBar.show(texts.legalRequired)
    }

    function next() {
        if (!lastPage)
            goTo(page + 1)
        else if (appState.account.legalAccepted())
            appState.account.finishOnboarding()
        else
            snackBar.show(texts.legalRequired)
    }

    VeluntAdaptive {
        id: adaptive
    }
    // The size goes in through Binding elements (see ScreenFrame).
    Binding {
        target: adaptive
        property: "width"
        value: root.Window.window ? root.Window.window.width : 0
    }
    Binding {
        target: adaptive
        property: "height"
        value: root.Window.window ? root.Window.window.height : 0
    }

    VeluntWallpaper {
        anchors.fill: parent
        appearance: root.appState.appearance
    }

    Item {
        id: topRow

        x: root.margin
        y: root.margin
        width: root.width - 2 * root.margin
        height: 48

        Image {
            anchors.verticalCenter: parent.verticalCenter
            height: 48
            width: 48
            source: "qrc:/assets/branding/velunt-logo.svg"
            sourceSize.width: 96
            sourceSize.height: 96
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }

        SoftButton {
            objectName: "onboardingSkip"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: root.appState.appearance.palette
            feedback: root.appState.appearance
            label: root.texts.skip
            icon: "skip_next"
            onPressed: root.skip()
        }
    }

    SwipeView {
        id: pages

        objectName: "onboardingPages"
        anchors.top: topRow.bottom
        anchors.bottom: bottomRow.top
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        width: root.width
        clip: true

        // The stock view, so that a programmatic move can take its own curve.
        contentItem: ListView {
            model: pages.contentModel
            interactive: pages.interactive
            currentIndex: pages.currentIndex
            focus: pages.focus
            spacing: pages.spacing
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveDuration: 250
            maximumFlickVelocity: 4 * width
        }

        OnboardingPanel {
            objectName: "onboardingPage0"
            colors: root.appState.appearance.palette
            icon: "cloud"
            title: root.texts.welcome

            SegmentedChoice {
                objectName: "language"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 260)
                colors: root.appState.appearance.palette
                feedback: root.appState.appearance
                current: root.appState.session.language
                options: [
                    { "value": "ru", "label": "RU" },
                    { "value": "en", "label": "EN" }
                ]
                onChosen: (value) => root.appState.session.setLanguage(value)
            }

            PreviewPhone {
                anchors.horizontalCenter: parent.horizontalCenter
                appearance: root.appState.appearance
            }
        }

        OnboardingPanel {
            objectName: "onboardingPage1"
            colors: root.appState.appearance.palette
            icon: "palette"
            title: root.texts.colors

            PalettePicker {
                width: parent.width
                appearance: root.appState.appearance
            }

            WallpaperPicker {
                width: parent.width
                appearance: root.appState.appearance
                texts: root.texts
            }
        }

        OnboardingPanel {
            objectName: "onboardingPage2"
            colors: root.appState.appearance.palette
            icon: "keyboard"
            title: root.texts.input

            InputModePicker {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 460)
                appearance: root.appState.appearance
                texts: root.texts
            }
        }

        OnboardingPanel {
            id: lastPanel

            // Side by side when both fit, else one above the other.
            readonly property real tileWidth: contentWidth >= 2 * 380 + 16 ? (contentWidth - 16) / 2 : contentWidth

            objectName: "onboardingPage3"
            colors: root.appState.appearance.palette
            icon: "auto_fix_high"
            title: root.texts.customize

            Flow {
                width: parent.width
                spacing: 16

                BuilderPreview {
                    objectName: "onboardingBuilder"
                    width: lastPanel.tileWidth
                    appearance: root.appState.appearance
                    texts: root.texts
                }

                LegalConsentPanel {
                    width: lastPanel.tileWidth
                    colors: root.appState.appearance.palette
                    cornerRadius: root.appState.appearance.cornerRadius
                    account: root.appState.account
                    texts: root.texts
                }
            }
        }
    }

    NumberAnimation {
        id: pageMove

        property int pageIndex: 0

        // Driven by goTo: `to` is set before every start.
        target: pages.contentItem
        property: "contentX"
        duration: 360
        easing.type: Easing.OutCubic
        onFinished: pages.setCurrentIndex(pageMove.pageIndex)
    }

    Item {
        id: bottomRow

        x: root.margin
        y: root.height - root.margin - height
        width: root.width - 2 * root.margin
        height: 48

        PageDots {
            objectName: "pageDots"
            anchors.verticalCenter: parent.verticalCenter
            tint: root.appState.appearance.palette.primary
            count: pages.count
            current: root.page
        }

        SoftButton {
            objectName: "onboardingNext"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: root.appState.appearance.palette
            feedback: root.appState.appearance
            label: root.lastPage ? root.texts.start
                                 : root.texts["continue"]
            icon: root.lastPage ? "favorite" : "arrow_forward"
            onPressed: root.next()
        }
    }

    VeluntSnackBar {
        id: snackBar

        colors: root.appState.appearance.palette
        cornerRadius: root.appState.appearance.cornerRadius
        spaceBelow: bottomRow.height + 2 * root.margin
    }
}
