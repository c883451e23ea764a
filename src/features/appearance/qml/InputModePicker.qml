import QtQuick
import Velunt

// How the chat composer behaves: "word" (up to five lines) or "classic" (up to
// two). Segments are named "inputMode_word" and "inputMode_classic".
SegmentedChoice {
    id: picker

    // A call into C++ is re-run only when an argument changes.
    function tr(key, language) {
        return appState.session.t(key)
    }

    objectName: "inputMode"
    current: appState.appearance.inputMode
    options: [
        { "value": "word", "label": tr("wordMode", appState.session.language), "icon": "article" },
        { "value": "classic", "label": tr("classicMode", appState.session.language), "icon": "chat_bubble" }
    ]
    onChosen: (value) => appState.appearance.setInputMode(value)
}
