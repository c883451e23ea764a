pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// Who sees the user's activity and who may write to them: two mode pickers,
// the service-messages switch, and the four lists of users, always all shown.
SoftPanel {
    id: panel

    objectName: "privacyPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    readonly property var security: appState.security
    readonly property var settings: appState.account.privacySettings

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: texts.privacy

    PanelHeader {
        objectName: "privacyHeader"
        width: parent.width
        colors: panel.colors
        refreshText: panel.texts.refresh
        icon: "visibility"
        title: panel.texts.privacy
        subtitle: panel.texts.privacySubtitle
        busy: panel.security.privacyBusy
        onRefresh: panel.security.startRefreshPrivacy()
    }

    Text {
        objectName: "privacyNotice"
        width: parent.width
        visible: text !== ""
        text: panel.security.privacyNotice
        wrapMode: Text.Wrap
        color: panel.appState.appearance.palette.text
        font.pixelSize: 14
    }

    Flow {
        width: parent.width
        spacing: 12

        PrivacyModePicker {
            objectName: "lastSeenMode"
            width: Math.max(220, Math.min(360, (panel.width - 32 - 12) / 2))
            colors: panel.colors
            security: panel.security
            language: panel.appState.session.language
            label: panel.texts.lastSeenVisibility
            mode: panel.settings.lastSeenMode
            onChosen: (mode) => panel.security.startSetPrivacyMode("lastSeen", mode)
        }
        PrivacyModePicker {
            objectName: "messageMode"
            width: Math.max(220, Math.min(360, (panel.width - 32 - 12) / 2))
            colors: panel.colors
            security: panel.security
            language: panel.appState.session.language
            label: panel.texts.whoCanMessage
            mode: panel.settings.messageMode
            onChosen: (mode) => panel.security.startSetPrivacyMode("message", mode)
        }
    }

    SwitchRow {
        objectName: "allowServiceMessages"
        width: parent.width
        colors: panel.colors
        enabled: !panel.security.privacyBusy
        title: panel.texts.allowServiceMessages
        subtitle: panel.texts.allowServiceMessagesHint
        checked: panel.settings.allowServiceMessages
        onToggled: (value) => panel.security.startSetAllowServiceMessages(value)
    }

    Repeater {
        model: [
            { "kind": "lastSeenAllow", "title": "lastSeenAllowList" },
            { "kind": "lastSeenDeny", "title": "lastSeenDenyList" },
            { "kind": "messageAllow", "title": "messageAllowList" },
            { "kind": "messageDeny", "title": "messageDenyList" }
        ]

        PrivacyUserListEditor {
            required property var modelData

            width: panel.width - 32
            colors: panel.colors
            security: panel.security
            texts: panel.texts
            kind: modelData.kind
            title: panel.texts[modelData.title]
            ids: panel.settings ? panel.security.privacyList(modelData.kind) : []
        }
    }
}
