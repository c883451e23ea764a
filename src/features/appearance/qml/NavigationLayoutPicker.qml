pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt

// Where the navigation bar goes: five choice chips, the current one selected.
// Chips are named "navPlacement_<value>".
SoftPanel {
    id: picker

    readonly property var choices: [
        { "value": "bottom", "label": "Bottom", "icon": "arrow_downward" },
        { "value": "split", "label": "Split", "icon": "call_split" },
        { "value": "top", "label": "Top", "icon": "arrow_upward" },
        { "value": "left", "label": "Left", "icon": "arrow_back" },
        { "value": "right", "label": "Right", "icon": "arrow_forward" }
    ]

    Accessible.role: Accessible.Grouping
    Accessible.name: "Navigation layout"

    Column {
        width: parent.width

        Row {
            width: parent.width
            spacing: 12

            SoftIcon {
                appState: picker.appState
                icon: "dashboard"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 46 - 12
                text: "Navigation layout"
                elide: Text.ElideRight
                color: picker.appState.appearance.palette.text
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

                delegate: AbstractButton {
                    id: chip

                    required property var modelData
                    readonly property bool selected: modelData.value === picker.appState.appearance.navPlacement
                    readonly property color primary: picker.appState.appearance.palette.primary

                    objectName: "navPlacement_" + modelData.value
                    implicitWidth: implicitContentWidth + 28
                    implicitHeight: 40
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    text: modelData.label
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: selected
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        picker.appState.appearance.playHaptic("select")
                        picker.appState.appearance.setNavPlacement(modelData.value)
                    }

                    background: Rectangle {
                        radius: height / 2
                        color: chip.selected ? Qt.alpha(chip.primary, 0.18)
                                             : Qt.alpha(picker.appState.appearance.palette.background, chip.hovered ? 0.9 : 0.58)
                        border.width: chip.visualFocus ? 2 : 1
                        border.color: chip.selected || chip.visualFocus ? chip.primary
                                                                        : Qt.alpha(picker.appState.appearance.palette.text, 0.14)

                        Behavior on color { ColorAnimation { duration: 160 } }
                    }

                    contentItem: Item {
                        implicitWidth: children[0].implicitWidth
                        implicitHeight: children[0].implicitHeight

                        Row {
                            anchors.centerIn: parent
                            spacing: 6

                            VeluntGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                icon: chip.modelData.icon
                                size: 18
                                color: chip.selected ? chip.primary : Qt.alpha(picker.appState.appearance.palette.text, 0.7)
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.text
                                color: chip.selected ? chip.primary : picker.appState.appearance.palette.text
                                font.pixelSize: 14
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 12 }

        Text {
            width: parent.width
            text: "Profile is safety-locked: it can move, but cannot disappear."
            wrapMode: Text.Wrap
            color: Qt.alpha(picker.appState.appearance.palette.text, 0.64)
            font.pixelSize: 13
        }
    }
}
