import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// Interface feedback: how strong the haptic feedback is, how fast the
// animations run, and a button to feel the result.
SoftPanel {
    id: panel

    required property AppearanceStore appearance

    colors: appearance.palette
    cornerRadius: appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: "Interface feedback"

    Column {
        width: parent.width

        Row {
            width: parent.width
            spacing: 12

            SoftIcon {
                tint: panel.appearance.palette.primary
                icon: "vibration"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 46 - 12
                text: "Interface feedback"
                elide: Text.ElideRight
                color: panel.appearance.palette.text
                font.pixelSize: 18
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Item { width: 1; height: 14 }

        SegmentedChoice {
            objectName: "hapticMode"
            width: parent.width
            colors: panel.appearance.palette
            feedback: panel.appearance
            current: panel.appearance.hapticMode
            options: [
                { "value": "off", "label": "Off" },
                { "value": "light", "label": "Light" },
                { "value": "medium", "label": "Medium" },
                { "value": "strong", "label": "Strong" }
            ]
            onChosen: (value) => panel.appearance.setHapticMode(value)
        }

        Item { width: 1; height: 18 }

        Text {
            objectName: "motionLabel"
            width: parent.width
            text: "Motion softness " + panel.appearance.motionScale.toFixed(1) + "x"
            color: panel.appearance.palette.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }

        Slider {
            objectName: "motionSlider"
            width: parent.width
            from: 0.6
            to: 1.6
            stepSize: 0.1
            snapMode: Slider.SnapAlways
            value: panel.appearance.motionScale
            Accessible.name: "Motion softness"
            onMoved: panel.appearance.setMotionScale(Math.round(value * 10) / 10)
        }

        Item { width: 1; height: 6 }

        SoftButton {
            objectName: "testFeedback"
            colors: panel.appearance.palette
            feedback: panel.appearance
            label: "Test feedback"
            icon: "touch_app"
            onPressed: panel.appearance.playHaptic("strong")
        }
    }
}
