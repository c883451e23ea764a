pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// A small phone showing the current look: the palette, the wallpaper with the
// brand on it, the corner radius and the navigation order.
Item {
    id: phone

    required property AppearanceStore appearance
    readonly property real innerRadius: Math.min(appearance.cornerRadius, screen.width / 2, screen.height / 2)

    implicitWidth: 220
    implicitHeight: 340
    width: 220
    height: 340
    Accessible.role: Accessible.Graphic
    Accessible.name: "Preview"

    SoftDecoration {
        anchors.fill: parent
        colors: phone.appearance.palette
        cornerRadius: phone.appearance.cornerRadius
        animationDuration: 320
    }

    Item {
        id: header

        x: 12
        y: 12
        width: phone.width - 24
        height: 46

        SoftIcon {
            tint: phone.appearance.palette.primary
            icon: "cloud"
        }

        BadgePill {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Live"
            color: phone.appearance.palette.tertiary
        }
    }

    Item {
        id: screen

        x: 12
        y: header.y + header.height + 14
        width: phone.width - 24
        height: dock.y - 12 - y
        layer.enabled: true
        layer.smooth: true
        layer.effect: RoundedCorners {
            radius: phone.innerRadius
        }

        VeluntWallpaper {
            anchors.fill: parent
            appearance: phone.appearance
            compact: true
        }

        Image {
            anchors.centerIn: parent
            height: 120
            width: 120
            source: "qrc:/assets/branding/velunt-logo.svg"
            sourceSize.width: 240
            sourceSize.height: 240
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
    }

    Row {
        id: dock

        readonly property var order: phone.appearance.tabOrder

        x: 12
        y: phone.height - 12 - height
        width: phone.width - 24
        height: 24
        spacing: (width - 5 * 24) / 4

        Repeater {
            model: Math.min(5, dock.order.length)

            delegate: VeluntGlyph {
                required property int index

                icon: dock.order[index].icon
                color: phone.appearance.palette.primary
            }
        }
    }
}
