import QtQuick

// A short status word in a colour, on a pill of the same colour at 16 %.
Item {
    id: pill

    property string text
    property color color: "#222a44"

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.alpha(pill.color, 0.16)
    }

    Text {
        id: label

        anchors.centerIn: parent
        text: pill.text
        color: pill.color
        font.pixelSize: 12
        font.weight: Font.Black
    }
}
