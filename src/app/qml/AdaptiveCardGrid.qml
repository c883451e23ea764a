import QtQuick
import Velunt

// Cards in reading order, as many columns as fit (at most maxColumns), every
// tile equally wide and 12 apart. Give it a width; its height follows the cards.
Grid {
    id: grid

    property real minTileWidth: 320
    property int maxColumns: 2
    readonly property real tileWidth: rules.gridTileWidth(width, columns)

    columns: rules.gridColumns(width, minTileWidth, maxColumns)
    spacing: 12

    function fitTiles() {
        for (let i = 0; i < children.length; ++i)
            children[i].width = tileWidth
    }

    onTileWidthChanged: fitTiles()
    onChildrenChanged: fitTiles()

    VeluntAdaptive {
        id: rules
    }
}
