pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The plan: one chip per tier, and the switch that shows a paid plan as a
// badge next to the handle.
SoftPanel {
    id: panel

    objectName: "billingPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var plans: [
        { "tier": "free", "description": "10 GB" },
        { "tier": "plus", "description": "100 GB • 149 ₽" },
        { "tier": "pro", "description": "500 GB • 349 ₽" },
        { "tier": "ultra", "description": "2 TB • 699 ₽" }
    ]

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: texts.billing

    Text {
        width: parent.width
        text: panel.texts.billing
        color: panel.appState.appearance.palette.text
        font.pixelSize: 18
        font.weight: Font.Black
    }

    Flow {
        width: parent.width
        spacing: 8

        Repeater {
            model: panel.plans

            ChoiceChip {
                required property var modelData

                objectName: "plan_" + modelData.tier
                colors: panel.appState.appearance.palette
                selected: panel.appState.account.subscriptionTier === modelData.tier
                text: modelData.tier.toUpperCase() + " " + modelData.description
                // Runs for the chip already chosen too.
                onClicked: panel.appState.account.setTier(modelData.tier)
            }
        }
    }

    SwitchRow {
        objectName: "planPrefix"
        width: parent.width
        visible: panel.appState.account.subscriptionTier !== "free"
        colors: panel.colors
        title: panel.texts.prefix
        checked: panel.appState.account.subscriptionPrefixVisible
        onToggled: (value) => panel.appState.account.toggleSubscriptionPrefix(value)
    }
}
