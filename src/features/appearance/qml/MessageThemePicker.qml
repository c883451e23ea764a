pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The message bubble colours: one card per theme with an incoming and an
// outgoing bubble in miniature and its four extra swatches. Cards are named
// "bubbleTheme_<name>".
SoftPanel {
    id: picker

    required property AppearanceStore appearance

    readonly property int changeMs: scaled(220, appearance.motionScale)

    // A call into C++ is re-run only when an argument changes.
    function scaled(baseMs, motionScale) {
        return appearance.scaledDuration(baseMs)
    }

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius

    Accessible.role: Accessible.Grouping
    Accessible.name: "Message colors"

    Row {
        width: parent.width
        spacing: 12

        SoftIcon {
            tint: picker.appearance.palette.primary
            icon: "format_color_fill"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 46 - 12
            text: "Message colors"
            elide: Text.ElideRight
            color: picker.appearance.palette.text
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Flow {
        width: parent.width
        spacing: 10

        Repeater {
            model: picker.appearance.bubbleThemePresets()

            delegate: AbstractButton {
                id: card

                required property var modelData
                readonly property bool selected: modelData.name === picker.appearance.bubbleTheme.name

                objectName: "bubbleTheme_" + modelData.name
                width: 170
                padding: 12
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.name
                Accessible.checkable: true
                Accessible.checked: selected
                onClicked: picker.appearance.setMessageBubbleTheme(modelData)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Rectangle {
                    radius: Math.min(picker.appearance.cornerRadius, height / 2)
                    color: picker.appearance.palette.surface
                    border.width: card.selected || card.visualFocus ? 3 : 1
                    border.color: card.selected || card.visualFocus ? picker.appearance.palette.primary
                                                                    : card.modelData.borderColor

                    Behavior on border.width { NumberAnimation { duration: picker.changeMs } }
                    Behavior on border.color { ColorAnimation { duration: picker.changeMs } }
                }

                contentItem: Column {
                    Text {
                        width: parent.width
                        text: card.modelData.name
                        elide: Text.ElideRight
                        color: picker.appearance.palette.text
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }

                    Item { width: 1; height: 10 }

                    BubblePreview {
                        width: parent.width
                        start: card.modelData.incomingStart
                        end: card.modelData.incomingEnd
                        barColor: card.modelData.incomingText
                    }

                    Item { width: 1; height: 6 }

                    BubblePreview {
                        width: parent.width
                        outgoing: true
                        start: card.modelData.outgoingStart
                        end: card.modelData.outgoingEnd
                        barColor: card.modelData.outgoingText
                    }

                    Item { width: 1; height: 8 }

                    Row {
                        ColorDot { color: card.modelData.replyColor }
                        ColorDot { color: card.modelData.accentColor }
                        ColorDot { color: card.modelData.spoilerColor }
                        ColorDot { color: card.modelData.mutedColor }
                    }
                }
            }
        }
    }
}
