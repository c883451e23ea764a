pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Controls
import Velunt.Security
import Velunt.Admin

// The profile destination: who is signed in, then the account's panels —
// settings, privacy, security, plan and, for staff, administration. The
// header's button opens the customization sheet with every appearance setting.
ScreenFrame {
    id: screen

    objectName: "profileScreen"

    readonly property var texts: appState.session.texts

    function showCustomizationSheet() {
        const sheet = customizationSheet.createObject(screen, { "appState": screen.appState }) as CustomizationSheet
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    title: texts.profile
    icon: "person"
    action: SoftButton {
        objectName: "customizeButton"
        colors: screen.appState.appearance.palette
        feedback: screen.appState.appearance
        icon: "auto_fix_high"
        label: screen.texts.customize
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

        // Scrolls just enough to show the item when it lies in the list.
        function reveal(item) {
            let parentItem = item
            while (parentItem && parentItem !== panels)
                parentItem = parentItem.parent
            if (!parentItem)
                return
            const top = item.mapToItem(panels, 0, 0).y + panels.y - 12
            const bottom = top + item.height + 24
            const maxY = Math.max(0, contentHeight - height)
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.min(maxY, bottom - height)
        }

        ScrollBar.vertical: ScrollBar {}
        // Keyboard users see where Tab takes them.
        Window.onActiveFocusItemChanged: reveal(Window.activeFocusItem)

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
            AdminPanel {
                objectName: "adminPanel"
                width: parent.width
                visible: screen.appState.account.staff
                appState: screen.appState
            }
        }
    }

    Component {
        id: customizationSheet

        CustomizationSheet {}
    }
}
