pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// Book search over the library and the exchange, or internet sources: typing
// searches 260 ms after the last key, a scope switch at once. At most four
// rows are shown; they are not tappable.
SoftPanel {
    id: panel

    objectName: "bookSearchPanel"

    required property BooksStore books
    required property AppearanceStore feedback
    required property var texts
    readonly property BookSearch search: search

    BookSearch {
        id: search

        books: panel.books
    }

    Row {
        spacing: 12

        SoftIcon {
            tint: panel.colors.primary
            icon: "travel_explore"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: panel.texts.bookSearch
            color: panel.colors.text
            font.pixelSize: 18
            font.weight: Font.Black
        }
    }

    BookSearchField {
        objectName: "bookSearchField"
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        hint: panel.texts.searchHint
        onTextChanged: search.setQuery(text)
    }

    SegmentedChoice {
        objectName: "bookSearchScope"
        width: parent.width
        colors: panel.colors
        feedback: panel.feedback
        options: [
            { "value": "velunt", "label": panel.texts.searchVelunt, "icon": "cloud_done" },
            { "value": "internet", "label": panel.texts.searchInternet, "icon": "public" }
        ]
        current: search.useInternet ? "internet" : "velunt"
        onChosen: (value) => search.chooseScope(value === "internet")
    }

    IndeterminateBar {
        objectName: "bookSearchBusy"
        width: parent.width
        visible: search.searching
        running: search.searching
        fillColor: panel.colors.primary
    }

    Column {
        objectName: "bookSearchResults"
        width: parent.width
        spacing: 8

        // At most four rows: a Repeater here makes no more than that.
        Repeater {
            model: search.shownResults

            delegate: Rectangle {
                id: row

                required property bookSearchHit modelData

                objectName: "bookSearchRow"
                width: parent.width
                height: rowContent.height + 24
                radius: Math.max(panel.cornerRadius - 8, 16)
                color: Qt.alpha(panel.colors.primary, 0.08)
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title + ", " + modelData.subtitle

                Item {
                    id: rowContent

                    x: 12
                    y: 12
                    width: parent.width - 24
                    height: Math.max(rowIcon.height, rowTexts.height, rowBadge.height)

                    VeluntGlyph {
                        id: rowIcon

                        anchors.verticalCenter: parent.verticalCenter
                        icon: row.modelData.icon
                        color: panel.colors.primary
                    }
                    Column {
                        id: rowTexts

                        anchors.left: rowIcon.right
                        anchors.leftMargin: 12
                        anchors.right: rowBadge.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            objectName: "bookSearchRowTitle"
                            width: parent.width
                            text: row.modelData.title
                            elide: Text.ElideRight
                            color: panel.colors.text
                            font.pixelSize: 15
                            font.weight: Font.Black
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.subtitle
                            elide: Text.ElideRight
                            color: Qt.alpha(panel.colors.text, 0.64)
                            font.pixelSize: 13
                        }
                    }
                    BadgePill {
                        id: rowBadge

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.badge
                        color: panel.colors.tertiary
                    }
                }
            }
        }
    }
}
