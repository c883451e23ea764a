pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt

// The plan: one chip per tier, and the switch that shows a paid plan as a
// badge next to the handle.
SoftPanel {
    id: panel

    objectName: "billingPanel"

    readonly property var plans: [
        { "tier": "free", "description": "10 GB" },
        { "tier": "plus", "description": "100 GB • 149 ₽" },
        { "tier": "pro", "description": "500 GB • 349 ₽" },
        { "tier": "ultra", "description": "2 TB • 699 ₽" }
    ]

    function translate(key, language) {
        return appState.session.t(key)
    }

    Material.accent: appState.appearance.palette.primary
    Accessible.role: Accessible.Grouping
    Accessible.name: translate("billing", appState.session.language)

    Text {
        width: parent.width
        text: panel.translate("billing", panel.appState.session.language)
        color: panel.appState.appearance.palette.text
        font.pixelSize: 18
        font.weight: Font.Black
    }

    Flow {
        width: parent.width
        spacing: 8

        Repeater {
            model: panel.plans

            Button {
                id: chip

                required property var modelData

                objectName: "plan_" + modelData.tier
                checkable: true
                checked: panel.appState.account.subscriptionTier === modelData.tier
                text: modelData.tier.toUpperCase() + " " + modelData.description
                flat: !checked
                highlighted: checked
                Accessible.name: text
                onClicked: {
                    // The state decides what is selected, also for the chip already chosen.
                    checked = Qt.binding(() => panel.appState.account.subscriptionTier === chip.modelData.tier)
                    panel.appState.account.setTier(modelData.tier)
                }
            }
        }
    }

    SwitchRow {
        objectName: "planPrefix"
        width: parent.width
        visible: panel.appState.account.subscriptionTier !== "free"
        appState: panel.appState
        title: panel.translate("prefix", panel.appState.session.language)
        checked: panel.appState.account.subscriptionPrefixVisible
        onToggled: (value) => panel.appState.account.toggleSubscriptionPrefix(value)
    }
}
