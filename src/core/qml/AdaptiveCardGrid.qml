import QtQuick
import QtQuick.Controls
import Velunt.Core

// A page's scrolling list of cards, one per row of its model, in reading
// order: as many columns as fit (at most maxColumns), every tile equally wide
// and 12 apart, inside the page's list insets. Only the tiles in and near the
// view exist; others are made as they scroll in, so a list of thousands costs
// what a screenful does. What a page shows above the cards (headerContent)
// scrolls with them. A delegate takes tileWidth as its width; the tiles of one
// grid are equally tall (their texts keep to a fixed number of lines), and
// every row takes the height of the current tile.
GridView {
    id: grid

    property real minTileWidth: 320
    property int maxColumns: 2
    // As the rules count it (VeluntAdaptive.gridTileWidth).
    readonly property real spacing: 12
    // The list insets: the gutter at the sides, 8 above, and room below for a
    // bottom navigation bar over the page.
    property real sideInset: 0
    property real topInset: 8
    property real bottomInset: 120
    // Shown above the cards, as wide as they reach, 12 above the first row.
    property Item headerContent: null
    readonly property real headerHeight: headerContent ? headerContent.height + spacing : 0

    readonly property real availableWidth: Math.max(0, width - 2 * sideInset)
    readonly property int columns: rules.gridColumns(availableWidth, minTileWidth, maxColumns)
    readonly property real tileWidth: rules.gridTileWidth(availableWidth, columns)

    // A cell is a tile and the spacing after it, so the last column's spacing
    // lies in the right inset; the view fits as many cells as its width less
    // the insets holds, and half a unit more keeps rounding from losing one.
    // Until the view has room and the current tile tells the tiles' height, a
    // cell is larger than any window: the view lays out as soon as its size
    // changes, before these bindings follow, and cells of no size would make
    // hundreds of tiles at once.
    cellWidth: availableWidth > 0 ? tileWidth + spacing : 1e6
    cellHeight: currentItem ? currentItem.height + spacing : 1e6
    leftMargin: sideInset
    rightMargin: sideInset - spacing - 0.5
    // The header lies above the first row, in the top inset.
    topMargin: topInset + headerHeight
    // The last row's spacing lies in the bottom inset.
    bottomMargin: bottomInset - (count > 0 ? spacing : 0)
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {}

    // The page declares the header; the grid holds, places and sizes it. (A
    // view makes its header component in its own context, where a page's
    // bound components are refused.)
    Binding {
        when: grid.headerContent !== null
        target: grid.headerContent
        property: "parent"
        value: grid.contentItem
    }
    Binding {
        when: grid.headerContent !== null
        target: grid.headerContent
        property: "y"
        value: -grid.headerHeight
    }
    Binding {
        when: grid.headerContent !== null
        target: grid.headerContent
        property: "width"
        value: grid.availableWidth
    }

    // A reader at the top stays at the top when the header grows or shrinks
    // (a notice, the sync line, text laid out after the first frame), as on a
    // page that grows downwards; one further down keeps the tiles in place.
    property real _shownTopMargin: topInset
    onTopMarginChanged: {
        if (contentY <= originY - _shownTopMargin + 0.5)
            contentY = originY - topMargin
        _shownTopMargin = topMargin
    }

    // Keyboard focus that moves into a tile brings the tile into view, so the
    // tiles beyond are made and the next Tab reaches them.
    Connections {
        target: grid.Window.window
        function onActiveFocusItemChanged() {
            let item = grid.Window.activeFocusItem
            while (item && item.parent !== grid.contentItem)
                item = item.parent
            const index = item && item !== grid.headerContent ? grid.indexAt(item.x + 1, item.y + 1) : -1
            if (index >= 0)
                grid.positionViewAtIndex(index, GridView.Contain)
        }
    }

    VeluntAdaptive {
        id: rules
    }
}
