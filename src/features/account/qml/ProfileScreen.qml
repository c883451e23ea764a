pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt

// The profile destination: who is signed in, then the account's panels —
// settings, privacy, security, plan and, for staff, administration. The
// header's button opens the customization sheet with every appearance setting.
ScreenFrame {
    id: screen

    objectName: "profileScreen"

    // A C++ call is re-run only when an argument changes; the language is
    // passed so the texts follow it.
    function translate(key, language) {
        return appState.session.t(key)
    }

    function showCustomizationSheet() {
        const sheet = customizationSheet.createObject(screen, { "appState": screen.appState }) as CustomizationSheet
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    title: translate("profile", appState.session.language)
    icon: "person"
    action: SoftButton {
        objectName: "customizeButton"
        appState: screen.appState
        icon: "auto_fix_high"
        label: screen.translate("customize", screen.appState.session.language)
        onPressed: screen.showCustomizationSheet()
    }

    Flickable {
        id: scroller

        objectName: "profileList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: panels.height + 8 + 96
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: panels

            // Room below for a bottom navigation bar over the page.
            x: screen.adaptive.gutter
            y: 8
            width: scroller.width - 2 * screen.adaptive.gutter
            spacing: 12

            ProfileCard {
                width: parent.width
                appState: screen.appState
            }
            SettingsPanel {
                width: parent.width
                appState: screen.appState
            }
            PrivacyPanel {
                width: parent.width
                appState: screen.appState
            }
            SecurityPanel {
                width: parent.width
                appState: screen.appState
            }
            BillingPanel {
                width: parent.width
                appState: screen.appState
            }
        }
    }

    Component {
        id: customizationSheet

        CustomizationSheet {}
    }
}
