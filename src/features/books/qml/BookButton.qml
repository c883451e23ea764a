import QtQuick
import QtQuick.Controls

// An icon button of a book card, its tooltip also its accessible name.
ToolButton {
    id: button

    property string glyph
    property string tip

    implicitWidth: 40
    implicitHeight: 40
    text: glyph
    font.family: "Material Icons"
    font.capitalization: Font.MixedCase
    font.pixelSize: 22
    Accessible.name: tip
    opacity: enabled ? 1 : 0.38
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 600
}
