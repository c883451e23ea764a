pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// The layout builder: the phone preview above the destinations in their
// navigation order. A row is dragged to a new place (the others make room as
// it passes), or moved with Alt+Up / Alt+Down while focused. Rows are named
// "builderRow_<id>".
//
// The rows are slots that live as long as the list: slot i shows the i-th
// destination. A reorder changes what the slots show, so no row under the
// pointer or holding the focus is ever rebuilt.
SoftPanel {
    id: builder

    required property AppearanceStore appearance
    required property var texts

    // Changes only when the order itself changes, not at every notification.
    readonly property string orderKey: idsOf(appearance.tabOrder)
    readonly property var ids: orderKey === "" ? [] : orderKey.split(",")
    readonly property real rowHeight: 56
    readonly property real rowStep: rowHeight + 8
    // The slot being dragged (-1: none), where its top is now, and the gap it
    // would drop into: the index of the row it goes before, ids.length for the end.
    property int dragFrom: -1
    property real dragY: 0
    readonly property int dropGap: dragFrom < 0 ? -1 : gapAt(dragY + rowHeight / 2)
    // A dropped row stays where it was let go until the new order shows.
    property bool dropShown: true
    // The destination whose row takes the focus once the new order shows.
    property string focusAfterMove: ""

    function idsOf(order) {
        const list = []
        for (let i = 0; i < order.length; ++i)
            list.push(order[i].id)
        return list.join(",")
    }

    function iconOf(id, order) {
        for (let i = 0; i < order.length; ++i) {
            if (order[i].id === id)
                return order[i].icon
        }
        return ""
    }

    // The gap before the first row whose resting centre lies below y.
    function gapAt(y) {
        let gap = 0
        for (let i = 0; i < ids.length; ++i) {
            if (i * rowStep + rowHeight / 2 < y)
                gap = i + 1
        }
        return gap
    }

    // Where a row rests while another is dragged: rows between the dragged
    // row's place and the gap move one step towards the place it left.
    function restingIndex(index, from, gap) {
        if (from < 0 || index === from)
            return index
        if (from < index && index < gap)
            return index - 1
        if (gap <= index && index < from)
            return index + 1
        return index
    }

    function drop() {
        dropShown = false
        appearance.playHaptic("select")
        appearance.dropTab(dragFrom, dropGap)
    }

    function moveByKey(index, up) {
        const gap = up ? index - 1 : index + 2
        if (gap < 0 || gap > ids.length)
            return
        focusAfterMove = ids[index]
        appearance.playHaptic("select")
        appearance.dropTab(index, gap)
    }

    onOrderKeyChanged: {
        if (focusAfterMove === "")
            return
        const slot = rows.itemAt(orderKey.split(",").indexOf(focusAfterMove))
        if (slot)
            slot.forceActiveFocus()
        focusAfterMove = ""
    }

    // Every drop notifies, a drop in place included: the slots settle then.
    Connections {
        target: builder.appearance
        enabled: !builder.dropShown

        function onViewChanged() {
            builder.dragFrom = -1
            builder.dropShown = true
        }
    }

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius
    Accessible.role: Accessible.List
    Accessible.name: "Navigation order"

    PreviewPhone {
        anchors.horizontalCenter: parent.horizontalCenter
        appearance: builder.appearance
    }

    Item {
        id: list

        width: parent.width
        height: Math.max(0, builder.ids.length * builder.rowStep - 8)

        Repeater {
            id: rows

            model: builder.ids.length

            delegate: Item {
                id: row

                required property int index
                readonly property string destinationId: index < builder.ids.length ? builder.ids[index] : ""
                readonly property bool dragged: builder.dragFrom === index
                readonly property real restY: builder.restingIndex(index, builder.dragFrom, builder.dropGap)
                                              * builder.rowStep

                objectName: "builderRow_" + destinationId
                width: list.width
                height: builder.rowHeight
                y: dragged ? builder.dragY : restY
                z: dragged ? 2 : 0
                scale: dragged && builder.dropShown ? 1.02 : 1
                activeFocusOnTab: true
                Accessible.role: Accessible.ListItem
                Accessible.name: label.text
                Accessible.description: "Alt+Up or Alt+Down moves it"

                // Rows glide aside while another is dragged; after a drop the
                // slots simply show the new order.
                Behavior on y {
                    enabled: builder.dragFrom >= 0 && builder.dropShown && !row.dragged
                    NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                }
                Behavior on scale { NumberAnimation { duration: 120 } }

                Keys.onPressed: (event) => {
                    if (!(event.modifiers & Qt.AltModifier))
                        return
                    if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                        builder.moveByKey(row.index, event.key === Qt.Key_Up)
                        event.accepted = true
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: Math.min(builder.appearance.cornerRadius, height / 2)
                    color: row.dragged ? builder.appearance.palette.surface
                                       : Qt.alpha(builder.appearance.palette.background, 0.58)
                    border.width: row.activeFocus || row.dragged ? 2 : 1
                    border.color: row.activeFocus || row.dragged ? builder.appearance.palette.primary
                                                                 : Qt.alpha(builder.appearance.palette.text, 0.08)
                }

                VeluntGlyph {
                    id: icon

                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    icon: builder.iconOf(row.destinationId, builder.appearance.tabOrder)
                    color: builder.appearance.palette.primary
                }

                Text {
                    id: label

                    anchors.left: icon.right
                    anchors.leftMargin: 16
                    anchors.right: handle.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: builder.texts[row.destinationId]
                    elide: Text.ElideRight
                    color: builder.appearance.palette.text
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }

                VeluntGlyph {
                    id: handle

                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "drag_indicator"
                    color: Qt.alpha(builder.appearance.palette.text, 0.5)
                }

                // The whole row drags; a page that scrolls may not take the
                // gesture over once it started.
                MouseArea {
                    property real grabOffset: 0

                    anchors.fill: parent
                    preventStealing: true
                    cursorShape: row.dragged ? Qt.ClosedHandCursor : Qt.OpenHandCursor

                    onPressed: (mouse) => {
                        row.forceActiveFocus()
                        grabOffset = mouse.y
                    }
                    onPositionChanged: (mouse) => {
                        if (!builder.dropShown)
                            return
                        const top = mapToItem(list, 0, mouse.y).y - grabOffset
                        if (builder.dragFrom < 0 && Math.abs(top - row.restY) < 6)
                            return
                        builder.dragFrom = row.index
                        builder.dragY = Math.max(-builder.rowHeight / 2,
                                                 Math.min(list.height - builder.rowHeight / 2, top))
                    }
                    onReleased: {
                        if (row.dragged && builder.dropShown)
                            builder.drop()
                    }
                    onCanceled: {
                        if (builder.dropShown)
                            builder.dragFrom = -1
                    }
                }
            }
        }
    }
}
