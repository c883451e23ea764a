pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Files

// The books destination: the sync line, the library's notice, the search, the
// reader controls and the library's cards, all scrolling as one list.
ScreenFrame {
    id: screen

    objectName: "booksScreen"

    readonly property BooksStore books: appState.books
    readonly property var colors: appState.appearance.palette
    readonly property var texts: appState.session.texts

    // The tap, then the question; only "Remove" removes.
    function _confirmRemove(item) {
        appState.appearance.playHaptic("tap")
        const dialog = removeDialog.createObject(screen, { "bookTitle": item.title }) as RemoveBookDialog
        dialog.accepted.connect(() => screen.books.startRemove(item))
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    title: texts.books
    icon: "menu_book"

    AdaptiveCardGrid {
        id: grid

        objectName: "booksList"
        anchors.fill: parent
        sideInset: screen.adaptive.gutter
        minTileWidth: 340
        maxColumns: 2
        model: screen.books.books

        headerContent: Column {
            spacing: 12

            SyncStatusStrip {
                width: parent.width
                appState: screen.appState
            }

            SoftPanel {
                objectName: "booksNoticePanel"
                width: parent.width
                visible: screen.books.booksNotice !== "" || screen.books.booksBusy
                colors: screen.colors
                cornerRadius: screen.appState.appearance.cornerRadius

                Row {
                    width: parent.width
                    spacing: 12

                    VeluntGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: screen.books.booksBusy ? "sync" : "auto_stories"
                        color: screen.colors.primary
                    }
                    Text {
                        objectName: "booksNotice"
                        width: parent.width - 36
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.books.booksNotice !== "" ? screen.books.booksNotice
                                                              : screen.texts.syncingLibrary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: screen.colors.text
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
            }

            BookSearchPanel {
                width: parent.width
                books: screen.books
                feedback: screen.appState.appearance
                texts: screen.texts
                colors: screen.colors
                cornerRadius: screen.appState.appearance.cornerRadius
            }

            ReaderControls {
                width: parent.width
                books: screen.books
                texts: screen.texts
                colors: screen.colors
                cornerRadius: screen.appState.appearance.cornerRadius
            }
        }

        delegate: BookCard {
            width: grid.tileWidth
            books: screen.books
            texts: screen.texts
            colors: screen.colors
            cornerRadius: screen.appState.appearance.cornerRadius
            onRemoveAsked: (item) => screen._confirmRemove(item)
        }

        Binding {
            target: grid.contentItem
            property: "objectName"
            value: "booksGrid"
        }
    }

    Component {
        id: removeDialog

        RemoveBookDialog {
            texts: screen.texts
            accent: screen.colors.primary
        }
    }
}
