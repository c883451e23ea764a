pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core

// The six palettes as cards in a centred wrap, each drawn in its own colours:
// three dots (primary, secondary, tertiary) over its name. The current one has
// a border in its primary colour. A card is named "paletteCard_<name>".
Item {
    id: picker

    required property AppearanceStore appearance

    readonly property var presets: appearance.palettePresets()
    readonly property real cardWidth: 148
    readonly property real spacing: 12
    // As many cards as fit in a row, spread evenly over the rows (3 + 3, not 5 + 1).
    readonly property int fitting: Math.max(1, Math.floor((width + spacing) / (cardWidth + spacing)))
    readonly property int perRow: Math.ceil(presets.length / Math.ceil(presets.length / fitting))

    implicitWidth: 3 * cardWidth + 2 * spacing
    implicitHeight: rows.height
    Accessible.role: Accessible.Grouping
    Accessible.name: "Palettes"

    Column {
        id: rows

        width: picker.width
        spacing: picker.spacing

        Repeater {
            model: Math.ceil(picker.presets.length / picker.perRow)

            delegate: Row {
                id: cardRow

                required property int index

                x: (rows.width - width) / 2
                spacing: picker.spacing

                Repeater {
                    model: picker.presets.slice(cardRow.index * picker.perRow, (cardRow.index + 1) * picker.perRow)

                    delegate: AbstractButton {
                        id: card

                        required property var modelData
                        readonly property bool selected: modelData.name === picker.appearance.palette.name

                        objectName: "paletteCard_" + modelData.name
                        width: picker.cardWidth
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        padding: 12
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.name
                        Accessible.checkable: true
                        Accessible.checked: selected

                        onClicked: picker.appearance.setPalette(modelData)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        background: Rectangle {
                            radius: Math.min(picker.appearance.cornerRadius, height / 2)
                            color: card.modelData.surface
                            border.width: card.selected || card.visualFocus ? 3 : 1
                            border.color: card.selected ? card.modelData.primary
                                        : card.visualFocus ? Qt.alpha(card.modelData.primary, 0.6)
                                        : Qt.alpha(card.modelData.text, card.hovered ? 0.16 : 0.06)

                            Behavior on border.color { ColorAnimation { duration: 240 } }
                            Behavior on border.width { NumberAnimation { duration: 240 } }
                        }

                        contentItem: Column {
                            spacing: 8

                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter

                                ColorDot { color: card.modelData.primary }
                                ColorDot { color: card.modelData.secondary }
                                ColorDot { color: card.modelData.tertiary }
                            }

                            Text {
                                width: parent.width
                                text: card.modelData.name
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                color: card.modelData.text
                                font.pixelSize: 14
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }
    }
}
