import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// A round, flat icon button of a console header with its tooltip; while busy
// it shows a small progress ring instead of the icon.
RoundButton {
    id: button

    required property palette colors
    property string glyph
    property string tip
    property bool busy: false

    flat: true
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    Accessible.name: tip

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24

        VeluntGlyph {
            anchors.centerIn: parent
            icon: button.glyph
            size: 22
            visible: !button.busy
            color: button.enabled ? button.colors.primary : Qt.alpha(button.colors.text, 0.38)
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            running: button.busy
            visible: button.busy
        }
    }
}
