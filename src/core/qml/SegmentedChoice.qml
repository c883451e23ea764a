pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core

// Two to four mutually exclusive choices on one soft track; the chosen one
// sits on a tinted pill that glides between segments. Segments are named
// "<objectName>_<value>"; mouse, Space and Enter choose, with the select
// feedback. Give it a width.
Item {
    id: choice

    required property palette colors
    required property AppearanceStore feedback
    // [{ "value": ..., "label": ..., "icon": ... }], icon optional.
    property var options: []
    property string current

    signal chosen(string value)

    readonly property int currentIndex: indexOf(current, options)
    readonly property real segmentWidth: options.length > 0 ? (width - 8) / options.length : 0

    function indexOf(value, list) {
        for (let i = 0; i < list.length; ++i) {
            if (list[i].value === value)
                return i
        }
        return -1
    }

    implicitWidth: options.length * 132 + 8
    implicitHeight: 48
    Accessible.role: Accessible.Grouping
    Accessible.name: objectName

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.alpha(choice.colors.background, 0.58)
        border.width: 1
        border.color: Qt.alpha(choice.colors.text, 0.1)
    }

    Rectangle {
        x: 4 + choice.currentIndex * choice.segmentWidth
        y: 4
        width: choice.segmentWidth
        height: choice.height - 8
        radius: height / 2
        visible: choice.currentIndex >= 0
        color: Qt.alpha(choice.colors.primary, 0.18)
        border.width: 1
        border.color: Qt.alpha(choice.colors.primary, 0.3)

        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    Row {
        x: 4
        y: 4

        Repeater {
            model: choice.options

            delegate: AbstractButton {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: index === choice.currentIndex
                readonly property string glyph: modelData.icon ? modelData.icon : ""
                readonly property color tint: selected ? choice.colors.primary
                                                       : Qt.alpha(choice.colors.text, 0.72)

                function pick() {
                    choice.feedback.playHaptic("select")
                    choice.chosen(modelData.value)
                }

                objectName: choice.objectName + "_" + modelData.value
                width: choice.segmentWidth
                height: choice.height - 8
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                text: modelData.label
                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: selected
                onClicked: pick()
                Keys.onReturnPressed: pick()
                Keys.onEnterPressed: pick()

                background: Rectangle {
                    radius: height / 2
                    color: Qt.alpha(choice.colors.text, segment.hovered && !segment.selected ? 0.05 : 0)
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: choice.colors.primary
                }

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 6

                        VeluntGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: segment.glyph
                            size: 18
                            visible: icon !== ""
                            color: segment.tint
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, Math.max(0, segment.width - 16 - (segment.glyph !== "" ? 24 : 0)))
                            text: segment.text
                            elide: Text.ElideRight
                            color: segment.tint
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }
}
