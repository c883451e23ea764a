import QtQuick
import Velunt

// How the chat composer behaves: "word" (up to five lines) or "classic" (up to
// two). Segments are named "inputMode_word" and "inputMode_classic".
SegmentedChoice {
    id: picker

    readonly property var texts: appState.session.texts

    objectName: "inputMode"
    current: appState.appearance.inputMode
    options: [
        { "value": "word", "label": texts.wordMode, "icon": "article" },
        { "value": "classic", "label": texts.classicMode, "icon": "chat_bubble" }
    ]
    onChosen: (value) => appState.appearance.setInputMode(value)
}
