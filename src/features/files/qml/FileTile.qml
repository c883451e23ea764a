import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// One cloud file: its kind's icon, name, sync bar and size, and its download
// and delete buttons — or, while this file is being downloaded or deleted, a
// ring with the transfer's progress. Files without a service id (samples)
// have their buttons disabled.
SoftPanel {
    id: tile

    objectName: "fileTile_" + name

    required property FilesStore cloud
    // Plays the tap of the buttons.
    required property AppearanceStore feedback
    required property demoFile modelData
    required property string name
    required property string type
    required property string sizeLabel
    required property real syncProgress
    required property bool hasId

    readonly property bool active: cloud.cloudBusy && hasId && cloud.cloudActiveFileId === modelData.id
    readonly property color textColor: colors.text

    function kindIcon(kind) {
        switch (kind) {
        case "video": return "play_circle_outline"
        case "music": return "album"
        case "book": return "menu_book"
        default: return "insert_drive_file"
        }
    }

    function confirmDelete() {
        feedback.playHaptic("tap")
        const dialog = deleteDialog.createObject(tile, { "fileName": tile.name }) as DeleteFileDialog
        dialog.closed.connect(dialog.destroy)
        // The dialog belongs to the tile: a tile that is gone asks for nothing.
        dialog.accepted.connect(() => tile.cloud.startDelete(tile.modelData.id))
        dialog.open()
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + sizeLabel

    Item {
        width: parent.width
        height: Math.max(kindIcon.height, details.height, actions.height)

        SoftIcon {
            id: kindIcon

            anchors.verticalCenter: parent.verticalCenter
            tint: tile.colors.primary
            icon: tile.kindIcon(tile.type)
        }

        Column {
            id: details

            anchors.left: kindIcon.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                width: parent.width
                text: tile.name
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: tile.textColor
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            PillBar {
                width: parent.width
                height: 8
                value: tile.syncProgress
                fillColor: tile.colors.secondary
            }
            Text {
                width: parent.width
                text: tile.sizeLabel
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.alpha(tile.textColor, 0.62)
                font.pixelSize: 13
            }
        }

        Item {
            id: actions

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: tile.active ? ring.width : buttons.width
            height: tile.active ? ring.height : buttons.height

            RingProgress {
                id: ring

                objectName: "fileProgress"
                visible: tile.active
                value: tile.cloud.cloudProgress
                color: tile.colors.primary
            }

            Row {
                id: buttons

                visible: !tile.active
                spacing: 2

                ToolButton {
                    objectName: "downloadButton"
                    enabled: tile.hasId && !tile.cloud.cloudBusy
                    text: "download"
                    font.family: "Material Icons"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 22
                    Accessible.name: "Download"
                    ToolTip.visible: hovered
                    ToolTip.text: "Download"
                    ToolTip.delay: 600
                    onClicked: {
                        tile.feedback.playHaptic("tap")
                        tile.cloud.startDownload(tile.modelData.id)
                    }
                }
                ToolButton {
                    objectName: "deleteButton"
                    enabled: tile.hasId && !tile.cloud.cloudBusy
                    text: "delete_outline"
                    font.family: "Material Icons"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 22
                    Accessible.name: "Delete"
                    ToolTip.visible: hovered
                    ToolTip.text: "Delete"
                    ToolTip.delay: 600
                    onClicked: tile.confirmDelete()
                }
            }
        }
    }

    Component {
        id: deleteDialog

        DeleteFileDialog {}
    }
}
