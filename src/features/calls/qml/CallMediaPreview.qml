pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls

// The call's video: remote tiles in a grid, the local preview in the corner
// (alone while no one else is there), or the media error instead.
Item {
    id: preview

    objectName: "callMediaPreview"

    required property VeluntCallMediaController media
    required property palette colors
    required property real cornerRadius
    required property real motionScale
    required property var texts
    // The most the preview may take, so the room keeps space for the messages.
    property real maxHeight: Infinity

    readonly property bool showLocal: media.videoEnabled || media.screenSharing
    readonly property var remotes: media.remoteTiles
    readonly property bool shown: showLocal || remotes.length > 0 || media.lastError !== ""
    readonly property bool narrow: width < 520
    readonly property int columns: narrow ? 1 : Math.min(2, Math.max(1, remotes.length))
    readonly property int rows: Math.ceil(remotes.length / columns)
    // Tiles keep 16:9; when the full width would be too tall they shrink and
    // the grid is centred.
    readonly property real chromeHeight: 20 + header.height + column.spacing
    readonly property real fitHeight: (maxHeight - chromeHeight - (rows - 1) * 8) / Math.max(1, rows)
    readonly property real soloHeight: Math.max(90, Math.min(280, fitHeight))
    readonly property real tileWidth: Math.max(160, Math.min((area.width - (columns - 1) * 8) / columns, fitHeight * 16 / 9))

    implicitHeight: shown ? box.height : 0
    visible: shown

    Behavior on implicitHeight { NumberAnimation { duration: Math.round(preview.motionScale * 260); easing.type: Easing.OutCubic } }

    Item {
        id: box

        width: parent.width
        height: column.implicitHeight + 20

        SoftDecoration {
            objectName: "callPreviewDecoration"
            anchors.fill: parent
            colors: preview.colors
            cornerRadius: Math.max(14, preview.cornerRadius - 8)
            fillOpacity: 0.9
            decorationOpacity: 0.92
        }

        Column {
            id: column

            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8

            Row {
                id: header

                spacing: 8
                width: parent.width

                VeluntGlyph {
                    icon: preview.media.screenSharing ? "screen_share" : "video_call"
                    size: 18
                    color: preview.colors.primary
                }
                Text {
                    text: preview.texts.callMediaLive
                    color: preview.colors.text
                    font.pixelSize: 13
                    font.weight: Font.Black
                }
                BusyIndicator {
                    objectName: "callMediaSpinner"
                    visible: preview.media.busy
                    running: visible
                    width: 16
                    height: 16
                    Material.accent: preview.colors.primary
                }
            }

            Text {
                objectName: "callMediaError"
                visible: preview.media.lastError !== ""
                width: parent.width
                text: preview.media.lastError
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha("#e53935", 0.86)
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }

            Item {
                id: area

                visible: preview.media.lastError === ""
                width: parent.width
                height: preview.remotes.length === 0 ? (preview.showLocal ? Math.min(preview.soloHeight, width * 9 / 16) : 0) : grid.height

                Grid {
                    id: grid

                    x: (area.width - width) / 2
                    columns: preview.columns
                    spacing: 8

                    Repeater {
                        model: preview.remotes

                        RtcTile {
                            required property var modelData

                            objectName: "remoteTile"
                            width: preview.tileWidth
                            height: width * 9 / 16
                            cornerRadius: preview.cornerRadius
                            renderer: modelData.renderer
                            label: preview.texts.remoteVideo
                            status: modelData.mediaState === "connecting" ? preview.texts.remoteConnecting
                                : modelData.mediaState === "failed" ? preview.texts.remoteConnectionFailed : ""
                        }
                    }
                }

                // Over the remote tiles the local one floats on a shadow of its own.
                SoftShadow {
                    objectName: "localTileShadow"
                    visible: localTile.visible && localTile.corner
                    x: localTile.x
                    y: localTile.y + 8
                    width: localTile.width
                    height: localTile.height
                    glowRadius: 9
                    cornerRadius: localTile.radius + glowRadius
                    color: Qt.rgba(0, 0, 0, 0.22)
                }

                RtcTile {
                    id: localTile

                    objectName: "localTile"
                    visible: preview.showLocal
                    readonly property bool corner: preview.remotes.length > 0
                    width: corner ? (preview.narrow ? 116 : 150) : Math.min(area.width, preview.soloHeight * 16 / 9)
                    height: corner ? width * 9 / 16 : Math.min(preview.soloHeight, area.width * 9 / 16)
                    x: corner ? grid.x + grid.width - width - 10 : (area.width - width) / 2
                    y: corner ? area.height - height - 10 : 0
                    cornerRadius: preview.cornerRadius
                    renderer: preview.media.localRenderer
                    label: preview.texts.localPreview
                    mirror: !preview.media.screenSharing
                }
            }
        }
    }
}
