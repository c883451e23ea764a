import QtQuick
import Velunt.Core
import Velunt.Controls

// How the chat composer behaves: "word" (up to five lines) or "classic" (up to
// two). Segments are named "inputMode_word" and "inputMode_classic".
SegmentedChoice {
    id: picker

    required property AppearanceStore appearance
    required property var texts

    objectName: "inputMode"
    colors: appearance.palette
    feedback: appearance
    current: appearance.inputMode
    options: [
        { "value": "word", "label": texts.wordMode, "icon": "article" },
        { "value": "classic", "label": texts.classicMode, "icon": "chat_bubble" }
    ]
    onChosen: (value) => appearance.setInputMode(value)
}
