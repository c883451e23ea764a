import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt

// A labelled drop-down of the five privacy modes; a mode the client does not
// know shows as "everyone" until another is chosen.
Column {
    id: picker

    required property VeluntState appState
    property string label
    property string mode

    signal chosen(string mode)

    readonly property var modes: ["everyone", "mutual_chats", "allowlist", "denylist", "nobody"]

    function modeLabel(value, language) {
        return appState.security.privacyModeLabel(value)
    }

    spacing: 4
    Material.accent: appState.appearance.palette.primary

    Text {
        text: picker.label
        color: Qt.alpha(picker.appState.appearance.palette.text, 0.7)
        font.pixelSize: 13
    }
    ComboBox {
        id: box

        objectName: picker.objectName + "Box"
        width: picker.width
        enabled: !picker.appState.security.privacyBusy
        model: picker.modes.map((value) => picker.modeLabel(value, picker.appState.session.language))
        currentIndex: Math.max(0, picker.modes.indexOf(picker.mode))
        Accessible.name: picker.label
        onActivated: (index) => {
            currentIndex = Qt.binding(() => Math.max(0, picker.modes.indexOf(picker.mode)))
            picker.chosen(picker.modes[index])
        }
    }
}
