pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Files
import Velunt.Forum

// The exchange destination: the sync line, the progress of the exchange's
// operation, the forum panel and the grid of published cards, all scrolling as
// one list. Publish asks for a file and opens the publish sheet for it; a
// file dropped on the screen opens the sheet too.
ScreenFrame {
    id: screen

    objectName: "exchangeScreen"

    readonly property ExchangeStore exchange: appState.exchange
    readonly property var colors: appState.appearance.palette
    readonly property var texts: appState.session.texts

    // Busy: nothing, though the button looks as always. Signed out: the
    // notice to sign in, no dialog.
    function publish() {
        if (exchange.exchangeBusy)
            return
        if (!appState.session.signedIn) {
            exchange.setExchangeNotice("Sign in to publish files")
            return
        }
        exchange.startChooseFile()
    }

    function openPublishSheet(path, title) {
        const sheet = publishSheet.createObject(screen, { "path": path, "title": title }) as PublishSheet
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    title: texts.exchange
    icon: "public"
    action: SoftButton {
        objectName: "publishButton"
        colors: screen.appState.appearance.palette
        feedback: screen.appState.appearance
        icon: "add"
        label: screen.texts.publish
        onPressed: screen.publish()
    }

    Connections {
        target: screen.exchange
        function onPublishFileChosen(path, title) {
            screen.openPublishSheet(path, title)
        }
    }

    AdaptiveCardGrid {
        id: grid

        objectName: "exchangeList"
        anchors.fill: parent
        sideInset: screen.adaptive.gutter
        minTileWidth: 360
        maxColumns: 3
        model: screen.exchange.exchangeItems

        headerContent: Column {
            spacing: 12

            SyncStatusStrip {
                width: parent.width
                appState: screen.appState
            }

            SoftPanel {
                objectName: "exchangeProgressPanel"
                width: parent.width
                visible: screen.exchange.exchangeNotice !== "" || screen.exchange.exchangeBusy
                colors: screen.colors
                cornerRadius: screen.appState.appearance.cornerRadius

                Text {
                    objectName: "exchangeNotice"
                    width: parent.width
                    text: screen.exchange.exchangeNotice !== "" ? screen.exchange.exchangeNotice
                                                                : screen.texts.exchangeWorking
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: screen.colors.text
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PillBar {
                    objectName: "exchangeProgressBar"
                    width: parent.width
                    height: 10
                    value: screen.exchange.exchangeBusy ? screen.exchange.exchangeProgress : 1
                    fillColor: screen.colors.primary
                }
            }

            // 14 below the forum panel: these 2 and the grid's own 12.
            Item {
                width: parent.width
                height: forum.height + 2

                ForumPanel {
                    id: forum

                    width: parent.width
                    appState: screen.appState
                }
            }
        }

        delegate: ExchangeCard {
            width: grid.tileWidth
            exchange: screen.exchange
            feedback: screen.appState.appearance
            signedIn: screen.appState.session.signedIn
            texts: screen.texts
            colors: screen.colors
            cornerRadius: screen.appState.appearance.cornerRadius
        }

        Binding {
            target: grid.contentItem
            property: "objectName"
            value: "exchangeGrid"
        }
    }

    DropArea {
        id: drop

        objectName: "exchangeDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            drag.accepted = !screen.exchange.exchangeBusy && screen.exchange.hasLocalFile(drag.urls)
        }
        onDropped: (drop) => {
            screen.exchange.offerDroppedFiles(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        objectName: "exchangeDropHint"
        anchors.fill: parent
        anchors.margins: screen.adaptive.gutter
        visible: drop.containsDrag
        radius: 24
        color: Qt.alpha(screen.colors.primary, 0.14)
        border.width: 2
        border.color: screen.colors.primary

        Column {
            anchors.centerIn: parent
            spacing: 8

            VeluntGlyph {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "public"
                size: 48
                color: screen.colors.primary
            }
            Text {
                text: screen.texts.exchangeDrop
                color: screen.colors.text
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }

    Component {
        id: publishSheet

        PublishSheet {
            appState: screen.appState
        }
    }
}
