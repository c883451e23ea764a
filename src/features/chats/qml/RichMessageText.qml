pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Controls
import Velunt.Chats

// Message text with spoilers: a text without spoilers is one paragraph; one
// with spoilers flows word by word around blurred boxes that a tap reveals (and
// a second tap hides again). Which spoilers are revealed is kept by the room.
Item {
    id: rich

    property string messageId
    property string text
    property var ranges: []
    property color textColor: "black"
    property color spoilerColor: "gray"
    property string fontFamily: "Comfortaa"
    property SpoilerReveals reveals: null
    property real maxWidth: 320

    // Empty when there is no spoiler to draw.
    readonly property var pieces: RichText.pieces(text, ranges)
    readonly property bool plain: pieces.length === 0
    readonly property int fontSize: 15
    readonly property real lineSpacing: 1.35

    // As wide as the longest line actually laid out, so a bubble hugs its
    // text (a Text's implicit width ignores line breaks).
    implicitWidth: plain ? Math.ceil(paragraph.contentWidth) : flow.usedWidth
    implicitHeight: plain ? paragraph.height : flow.height

    function isRevealed(index, revision) {
        return reveals ? reveals.revealed(messageId, index, revision) : false
    }

    Text {
        id: paragraph

        objectName: "messageText"
        visible: rich.plain
        width: rich.maxWidth
        text: rich.plain ? rich.text : ""
        wrapMode: Text.Wrap
        lineHeight: rich.lineSpacing
        color: rich.textColor
        font.family: rich.fontFamily
        font.pixelSize: rich.fontSize
    }

    FontMetrics {
        id: metrics

        font.family: rich.fontFamily
        font.pixelSize: rich.fontSize
    }

    Flow {
        id: flow

        // The end of the widest row, line breaks aside.
        property real usedWidth: 0

        visible: !rich.plain
        width: rich.maxWidth

        onPositioningComplete: {
            let widest = 0
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child.visible && child.objectName !== "lineBreak")
                    widest = Math.max(widest, child.x + child.width)
            }
            usedWidth = Math.ceil(widest)
        }

        Repeater {
            model: rich.pieces

            delegate: Item {
                id: piece

                required property var modelData
                required property int index

                readonly property bool spoiler: modelData.spoiler
                readonly property int spoilerIndex: modelData.spoilerIndex
                readonly property bool revealed: spoiler && rich.isRevealed(spoilerIndex, rich.reveals ? rich.reveals.revision : 0)
                readonly property real inset: spoiler ? 5 : 0
                readonly property real spaceAfter: modelData.spaceAfter ? metrics.advanceWidth(" ") : 0
                // A second line break in a row makes an empty line.
                readonly property bool emptyLine: modelData.lineBreak && index > 0 && rich.pieces[index - 1].lineBreak

                function toggle() {
                    if (spoiler && rich.reveals)
                        rich.reveals.toggle(rich.messageId, spoilerIndex)
                }

                objectName: spoiler ? "spoiler_" + rich.messageId + "_" + spoilerIndex
                                    : modelData.lineBreak ? "lineBreak" : ""
                // A line break is a full-width row, so the next word starts below.
                width: modelData.lineBreak ? flow.width : Math.min(label.implicitWidth + 2 * inset, flow.width) + spaceAfter
                height: modelData.lineBreak ? (emptyLine ? metrics.height * rich.lineSpacing : 0) : label.height + 4
                activeFocusOnTab: spoiler
                Accessible.role: spoiler ? Accessible.Button : Accessible.StaticText
                Accessible.name: spoiler && !revealed ? "Spoiler" : modelData.text
                Accessible.ignored: !spoiler
                Accessible.onPressAction: toggle()
                Keys.onSpacePressed: toggle()
                Keys.onReturnPressed: toggle()

                Rectangle {
                    visible: piece.spoiler
                    width: parent.width - piece.spaceAfter
                    height: parent.height
                    radius: 8
                    color: Qt.alpha(rich.spoilerColor, piece.revealed ? 0.12 : 0.42)
                    border.width: piece.activeFocus ? 2 : 0
                    border.color: rich.textColor

                    Behavior on color { ColorAnimation { duration: 180 } }
                }

                Text {
                    id: label

                    x: piece.inset
                    y: 2
                    width: Math.min(implicitWidth, flow.width - 2 * piece.inset)
                    visible: !piece.modelData.lineBreak && (!piece.spoiler || piece.revealed)
                    text: piece.modelData.text
                    wrapMode: Text.WrapAnywhere
                    lineHeight: rich.lineSpacing
                    color: Qt.alpha(rich.textColor, piece.spoiler && !piece.revealed ? 0.58 : 1)
                    font.family: piece.spoiler ? piece.modelData.fontFamily : rich.fontFamily
                    font.pixelSize: rich.fontSize
                    font.weight: !piece.spoiler ? Font.Normal : piece.modelData.bold ? Font.ExtraBold : Font.DemiBold
                }

                // Hidden spoilers are drawn only through the blur.
                BlurredText {
                    x: label.x - padding
                    y: label.y - padding
                    width: label.width + 2 * padding
                    height: label.height + 2 * padding
                    visible: piece.spoiler && !piece.revealed
                    text: piece.modelData.text
                    font: label.font
                    color: label.color
                    wrapMode: label.wrapMode
                    lineHeight: rich.lineSpacing
                    deviation: 4
                }

                TapHandler {
                    enabled: piece.spoiler
                    onTapped: piece.toggle()
                }

                HoverHandler {
                    enabled: piece.spoiler
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
