pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// The cloud files destination: the sync line, a panel with the count, size,
// last notice and transfer progress, chips that filter by kind, and the grid
// of file tiles, all scrolling as one list. Files dropped from the desktop are
// uploaded like chosen ones; while they hover, the screen says so.
ScreenFrame {
    id: screen

    objectName: "cloudScreen"

    // Which kind of file the grid shows; "all" shows every file.
    property string filter: "all"
    readonly property var kinds: ["all", "book", "video", "music", "photo", "archive", "unknown"]
    readonly property FilesStore cloud: appState.files
    readonly property var colors: appState.appearance.palette
    readonly property var texts: appState.session.texts

    function upload() {
        if (!cloud.cloudBusy)
            cloud.startUpload()
    }

    title: texts.cloud
    icon: "cloud"
    action: SoftButton {
        objectName: "uploadButton"
        colors: screen.appState.appearance.palette
        feedback: screen.appState.appearance
        icon: "upload"
        label: screen.texts.upload
        onPressed: screen.upload()
    }

    AdaptiveCardGrid {
        id: grid

        objectName: "cloudList"
        anchors.fill: parent
        sideInset: screen.adaptive.gutter
        minTileWidth: 340
        maxColumns: 3
        // Only the files of the chosen kind; a new kind takes out and puts in
        // tiles, and the list's own changes reach the tiles row by row.
        model: RecordFilterModel {
            sourceModel: screen.cloud.files
            roleName: "type"
            value: screen.filter
        }

        // The panels above the tiles scroll with them.
        headerContent: Column {
            spacing: 12

            SyncStatusStrip {
                width: parent.width
                appState: screen.appState
            }

            SoftPanel {
                objectName: "cloudSummary"
                width: parent.width
                colors: screen.appState.appearance.palette
                cornerRadius: screen.appState.appearance.cornerRadius

                Text {
                    objectName: "cloudCount"
                    width: parent.width
                    text: screen.cloud.files.count + " files - " + screen.cloud.totalSizeLabel
                    elide: Text.ElideRight
                    color: screen.colors.text
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "cloudNotice"
                    width: parent.width
                    visible: screen.cloud.cloudNotice !== ""
                    text: screen.cloud.cloudNotice
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Qt.alpha(screen.colors.text, 0.68)
                    font.pixelSize: 14
                }
                PillBar {
                    objectName: "cloudProgressBar"
                    width: parent.width
                    height: 12
                    value: screen.cloud.cloudBusy ? screen.cloud.cloudProgress : screen.cloud.files.count > 0 ? 1 : 0
                    fillColor: screen.cloud.cloudBusy ? screen.colors.primary : screen.colors.secondary
                }
            }

            Flow {
                objectName: "kindFilters"
                width: parent.width
                spacing: 8

                Repeater {
                    model: screen.kinds

                    FilterChip {
                        required property string modelData

                        objectName: "filter_" + modelData
                        colors: screen.colors
                        label: modelData
                        selected: screen.filter === modelData
                        onChosen: {
                            screen.appState.appearance.playHaptic("select")
                            screen.filter = modelData
                        }
                    }
                }
            }
        }

        delegate: FileTile {
            width: grid.tileWidth
            cloud: screen.cloud
            feedback: screen.appState.appearance
            colors: screen.colors
            cornerRadius: screen.appState.appearance.cornerRadius
        }

        // The item that holds the tiles goes by the grid's name.
        Binding {
            target: grid.contentItem
            property: "objectName"
            value: "fileGrid"
        }
    }

    DropArea {
        id: drop

        objectName: "fileDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            drag.accepted = !screen.cloud.cloudBusy && screen.cloud.hasLocalFiles(drag.urls)
        }
        onDropped: (drop) => {
            screen.cloud.startDroppedUpload(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        objectName: "dropHint"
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
                icon: "file_upload"
                size: 48
                color: screen.colors.primary
            }
            Text {
                text: "Drop files to upload them to your Velunt cloud"
                color: screen.colors.text
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
