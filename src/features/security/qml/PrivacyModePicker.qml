pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core

// A labelled drop-down of the five privacy modes; a mode the client does not
// know shows as "everyone" until another is chosen. The menu's entries are the
// modes themselves and only their names follow the language, so a change of
// language never moves the menu off the mode it shows.
Column {
    id: picker

    required property palette colors
    required property SecurityStore security
    // The interface language: the mode names follow it.
    required property string language
    property string label
    property string mode

    signal chosen(string mode)

    readonly property var modes: ["everyone", "mutual_chats", "allowlist", "denylist", "nobody"]

    // A C++ call is re-run only when an argument changes: the language is
    // passed so the names follow it.
    function modeLabel(value, language) {
        return security.privacyModeLabel(value)
    }

    spacing: 4
    Material.accent: colors.primary

    Text {
        text: picker.label
        color: Qt.alpha(picker.colors.text, 0.7)
        font.pixelSize: 13
    }
    ComboBox {
        id: box

        objectName: picker.objectName + "Box"
        width: picker.width
        enabled: !picker.security.privacyBusy
        model: picker.modes
        currentIndex: Math.max(0, picker.modes.indexOf(picker.mode))
        displayText: picker.modeLabel(picker.modes[currentIndex] ?? "everyone", picker.language)
        Accessible.name: picker.label
        onActivated: (index) => {
            currentIndex = Qt.binding(() => Math.max(0, picker.modes.indexOf(picker.mode)))
            picker.chosen(picker.modes[index])
        }

        delegate: MenuItem {
            required property int index
            required property string modelData

            width: ListView.view.width
            text: picker.modeLabel(modelData, picker.language)
            highlighted: box.highlightedIndex === index
            hoverEnabled: box.hoverEnabled
            Material.foreground: box.currentIndex === index ? picker.colors.primary : picker.colors.text
        }
    }
}
