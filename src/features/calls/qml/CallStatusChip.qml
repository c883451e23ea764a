import QtQuick
import Velunt.Core
import Velunt.Controls

// A pill with an icon and a short label: the call's state and counts.
Rectangle {
    id: chip

    required property palette colors
    property string icon
    property string label

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Qt.alpha(colors.surface, 0.62)
    border.color: Qt.alpha(colors.primary, 0.18)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 6

        VeluntGlyph {
            anchors.verticalCenter: parent.verticalCenter
            icon: chip.icon
            size: 17
            color: chip.colors.primary
        }

        Text {
            objectName: "callChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            elide: Text.ElideRight
            color: chip.colors.text
            font.pixelSize: 12
            font.weight: Font.Black
        }
    }
}
