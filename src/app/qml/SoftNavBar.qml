pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// The navigation bar: a soft floating panel of the destinations in tabOrder.
// Vertical, it is a rail at the start edge, centred top to bottom; horizontal,
// it sits at the bottom centre of its box, optionally split into the first two
// and the remaining destinations. The item itself is the box the bar claims:
// the panel plus its margins.
Item {
    id: bar

    objectName: "softNavBar"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property palette colors: appState.appearance.palette
    property bool vertical: false
    property bool split: false
    // Space around the panel as { left, top, right, bottom }; null takes the
    // defaults of the orientation.
    property var margin: null

    readonly property real marginLeft: margin ? margin.left : vertical ? adaptive.gutter / 2 : adaptive.gutter
    readonly property real marginTop: margin ? margin.top : vertical ? 12 : 0
    readonly property real marginRight: margin ? margin.right : vertical ? adaptive.gutter / 3 : adaptive.gutter
    readonly property real marginBottom: margin ? margin.bottom : vertical ? 12 : 14

    readonly property real maxWidth: vertical ? adaptive.navRailWidth
                                              : split ? adaptive.splitNavMaxWidth : adaptive.bottomNavMaxWidth
    // Entry indexes of tabOrder per group: the split bar keeps the first two apart.
    readonly property var groups: {
        const all = [...Array(appState.appearance.tabOrder.length).keys()]
        return split && !vertical ? [all.slice(0, 2), all.slice(2)] : [all]
    }
    readonly property int motionMs: scaledDuration(260, appState.appearance.motionScale)
    readonly property real itemExtent: 56
    readonly property real groupSpacing: 12
    readonly property real groupWidth: (panel.width - 16 - groupSpacing * (groups.length - 1)) / groups.length
    // Unread counts change inside the chat list, so the badges are recounted
    // whenever the chats or the notifications change.
    property int badgeRevision: 0

    // Calls into C++ are re-run only when an argument changes: these take
    // what their answer depends on, so the bindings follow it.
    function scaledDuration(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }
    function badgeCount(destinationId, revision) {
        return appState.badgeCount(destinationId)
    }

    implicitWidth: marginLeft + panel.width + marginRight
    implicitHeight: marginTop + panel.height + marginBottom

    // Judged by the window, like every screen. (Window.width itself is not
    // updated when an item first enters a window, so go through the window.)
    Connections {
        target: bar.appState

        function onBadgesChanged() {
            bar.badgeRevision++
        }
    }

    VeluntAdaptive {
        id: adaptive
    }
    // The size goes in through Binding elements: a binding declared on the
    // object would run lazily when a reader first asks, and setting its second
    // half inside that reader's evaluation re-triggers the reader (a binding loop).
    Binding {
        target: adaptive
        property: "width"
        value: bar.Window.window ? bar.Window.window.width : 0
    }
    Binding {
        target: adaptive
        property: "height"
        value: bar.Window.window ? bar.Window.window.height : 0
    }

    Item {
        id: panel

        objectName: "softNavBarPanel"

        readonly property real available: bar.vertical ? bar.height - bar.marginTop - bar.marginBottom
                                                       : bar.width - bar.marginLeft - bar.marginRight

        width: bar.vertical ? adaptive.navRailWidth : Math.max(0, Math.min(bar.maxWidth, available))
        height: groupsRow.height + 16
        x: bar.vertical ? bar.marginLeft : bar.marginLeft + (available - width) / 2
        y: bar.vertical ? bar.marginTop + Math.max(0, (available - height) / 2)
                        : bar.height - bar.marginBottom - height

        SoftDecoration {
            anchors.fill: parent
            colors: bar.colors
            cornerRadius: bar.appState.appearance.cornerRadius
            fillOpacity: 0.88
        }

        // A short rule in the gap, so the two groups of a split bar read as such.
        Rectangle {
            objectName: "navSplitRule"
            visible: bar.groups.length > 1
            x: 8 + bar.groupWidth + (bar.groupSpacing - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 1.5
            height: 28
            radius: width / 2
            color: Qt.alpha(bar.colors.text, 0.14)
        }

        Grid {
            id: groupsRow

            anchors.centerIn: parent
            columns: bar.vertical ? 1 : bar.groups.length
            spacing: bar.groupSpacing

            Repeater {
                model: bar.groups

                Grid {
                    id: group

                    required property var modelData
                    required property int index

                    objectName: "navGroup_" + index
                    columns: bar.vertical ? 1 : modelData.length

                    Repeater {
                        model: group.modelData

                        SoftNavItem {
                            required property int modelData

                            colors: bar.colors
                            destination: bar.appState.appearance.tabOrder[modelData]
                            selected: modelData === bar.appState.selectedTab
                            label: bar.texts[destination.id]
                            badgeCount: bar.badgeCount(destination.id, bar.badgeRevision)
                            badgeText: bar.appState.navBadgeText(badgeCount)
                            vertical: bar.vertical
                            motionMs: bar.motionMs
                            width: bar.vertical ? bar.itemExtent : bar.groupWidth / group.modelData.length
                            onClicked: bar.appState.setTab(modelData)
                        }
                    }
                }
            }
        }
    }
}
