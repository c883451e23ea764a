import QtQuick

// A Material Icons glyph, named by its ligature ("menu_book", "cloud").
Text {
    id: glyph

    property string icon
    property real size: 24

    width: size
    height: size
    text: icon
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
