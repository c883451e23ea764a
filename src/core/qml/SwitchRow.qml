import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core

// A titled switch: toggled(value) says what the user chose; the switch shows
// `checked` as the state holds it, so a change that does not stick springs back.
Item {
    id: row

    required property palette colors
    property string title
    property string subtitle
    property bool checked

    signal toggled(bool value)

    implicitHeight: Math.max(toggle.implicitHeight, texts.implicitHeight) + 8

    Material.accent: colors.primary

    Column {
        id: texts

        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            color: row.colors.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: row.subtitle
            visible: text !== ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Qt.alpha(row.colors.text, 0.62)
            font.pixelSize: 13
        }
    }

    Switch {
        id: toggle

        objectName: row.objectName + "Switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        enabled: row.enabled
        checked: row.checked
        Accessible.name: row.title
        onToggled: {
            const value = checked
            // The state decides what shows; bind back to it.
            checked = Qt.binding(() => row.checked)
            row.toggled(value)
        }
    }
}
