pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// How the reader shows a book: page or scroll mode, the font, and the night
// theme. Choosing a chosen mode or font chooses it again; only Night toggles,
// and with it the whole application's palette.
SoftPanel {
    id: controls

    objectName: "readerControls"

    required property BooksStore books
    required property var texts

    Flow {
        width: parent.width
        spacing: 8

        ChoiceChip {
            objectName: "readerPages"
            colors: controls.colors
            text: controls.texts.readerPages
            selected: controls.books.readerMode === "pages"
            onClicked: controls.books.setReaderMode("pages")
        }
        ChoiceChip {
            objectName: "readerScroll"
            colors: controls.colors
            text: controls.texts.readerScroll
            selected: controls.books.readerMode === "scroll"
            onClicked: controls.books.setReaderMode("scroll")
        }
        ChoiceChip {
            objectName: "readerComfortaa"
            colors: controls.colors
            text: "Comfortaa"
            selected: controls.books.readerFontFamily === "Comfortaa"
            onClicked: controls.books.setReaderFont("Comfortaa")
        }
        ChoiceChip {
            objectName: "readerMerriweather"
            colors: controls.colors
            text: "Merriweather"
            selected: controls.books.readerFontFamily === "Merriweather"
            onClicked: controls.books.setReaderFont("Merriweather")
        }
        ChoiceChip {
            objectName: "readerNight"
            colors: controls.colors
            text: controls.texts.readerNight
            selected: controls.books.readerTheme === "night"
            onClicked: controls.books.setReaderTheme(selected ? "light" : "night")
        }
    }
}
