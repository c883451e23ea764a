pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// Where the navigation bar goes: five choice chips, the current one selected.
// Chips are named "navPlacement_<value>".
SoftPanel {
    id: picker

    required property AppearanceStore appearance

    readonly property var choices: [
        { "value": "bottom", "label": "Bottom", "icon": "arrow_downward" },
        { "value": "split", "label": "Split", "icon": "call_split" },
        { "value": "top", "label": "Top", "icon": "arrow_upward" },
        { "value": "left", "label": "Left", "icon": "arrow_back" },
        { "value": "right", "label": "Right", "icon": "arrow_forward" }
    ]

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: "Navigation layout"

    Column {
        width: parent.width

        Row {
            width: parent.width
            spacing: 12

            SoftIcon {
                tint: picker.appearance.palette.primary
                icon: "dashboard"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 46 - 12
                text: "Navigation layout"
                elide: Text.ElideRight
                color: picker.appearance.palette.text
                font.pixelSize: 18
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Item { width: 1; height: 14 }

        Flow {
            width: parent.width
            spacing: 8

            Repeater {
                model: picker.choices

                delegate: ChoiceChip {
                    required property var modelData

                    objectName: "navPlacement_" + modelData.value
                    colors: picker.appearance.palette
                    selected: modelData.value === picker.appearance.navPlacement
                    glyph: modelData.icon
                    text: modelData.label
                    onClicked: {
                        picker.appearance.playHaptic("select")
                        picker.appearance.setNavPlacement(modelData.value)
                    }
                }
            }
        }

        Item { width: 1; height: 12 }

        Text {
            width: parent.width
            text: "Profile is safety-locked: it can move, but cannot disappear."
            wrapMode: Text.Wrap
            color: Qt.alpha(picker.appearance.palette.text, 0.64)
            font.pixelSize: 13
        }
    }
}
