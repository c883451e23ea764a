import QtQuick
import Velunt

// A pill with an icon and a short label: the call's state and counts.
Rectangle {
    id: chip

    required property VeluntState appState
    property string icon
    property string label

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Qt.alpha(appState.appearance.palette.surface, 0.62)
    border.color: Qt.alpha(appState.appearance.palette.primary, 0.18)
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
            color: chip.appState.appearance.palette.primary
        }

        Text {
            objectName: "callChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            elide: Text.ElideRight
            color: chip.appState.appearance.palette.text
            font.pixelSize: 12
            font.weight: Font.Black
        }
    }
}
