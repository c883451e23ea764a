pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// The ready voice message: 24 bars rising and falling in a wave that runs
// every 900 ms for as long as the wave is shown.
Item {
    id: wave

    objectName: "voiceWave"

    required property palette colors
    required property real cornerRadius

    // The wave's phase, 0 to 1.
    property real phase

    implicitHeight: 8 + 44
    Accessible.role: Accessible.Indicator
    Accessible.name: "Voice message ready"

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        running: wave.visible
    }

    SoftDecoration {
        y: 8
        width: parent.width
        height: 44
        colors: wave.colors
        cornerRadius: wave.cornerRadius
        color: wave.colors.tertiary
        fillOpacity: 0.12
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        height: 44
        spacing: 3

        Repeater {
            model: 24

            Rectangle {
                required property int index

                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: 8 + 24 * Math.abs(Math.sin(2 * Math.PI * wave.phase + 0.7 * index))
                radius: 2
                color: wave.colors.primary

                Behavior on height { NumberAnimation { duration: 80 } }
            }
        }
    }
}
