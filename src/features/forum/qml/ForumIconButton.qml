import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A round icon button of the forum with its tooltip, the icon in its tint.
ToolButton {
    id: button

    required property string glyph
    required property string tip
    required property color tint

    text: glyph
    font.family: "Material Icons"
    font.capitalization: Font.MixedCase
    font.pixelSize: 22
    Material.foreground: tint
    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 600
}
