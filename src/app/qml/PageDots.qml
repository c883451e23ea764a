pragma ComponentBehavior: Bound
import QtQuick

// Where the user is in a run of pages: one dot per page, the current one a
// wide pill of its tint (the palette's primary colour), the others small and
// faint. Changes glide over 260 ms.
Row {
    id: dots

    required property color tint
    property int count: 0
    property int current: 0

    // Every dot keeps 8 of space after it, the last one included.
    spacing: 8
    rightPadding: 8
    Accessible.role: Accessible.Indicator
    Accessible.name: "Page " + (current + 1) + " of " + count

    Repeater {
        model: dots.count

        delegate: Rectangle {
            required property int index
            readonly property bool active: index === dots.current

            width: active ? 32 : 10
            height: 10
            radius: height / 2
            color: Qt.alpha(dots.tint, active ? 1 : 0.22)

            Behavior on width { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: 260 } }
        }
    }
}
