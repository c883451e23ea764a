pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// The storage policy: drive autodiscovery and the least free space a drive
// needs (live from level 3; the slider previews while dragged and saves on
// release), and the first four storage roots.
ConsoleFrame {
    id: panel

    objectName: "storagePanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var account: appState.account
    readonly property var storage: appState.admin.storage
    readonly property bool canChange: !storage.storagePolicyBusy && account.adminLevel >= 3

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    tint: colors.primary
    icon: "storage"
    title: texts.quorixStorage
    subtitle: AdminViewRules.storageSubtitle(storage.storageRootsUsable, storage.storageRootsTotal,
                                             storage.storageFreeGb)
    busy: storage.storagePolicyBusy
    notice: storage.storagePolicyNotice
    refreshText: texts.refresh
    onRefresh: storage.startRefresh(false)
    Component.onCompleted: storage.startRefresh(true)

    SwitchRow {
        objectName: "storageAutodiscover"
        width: parent.width
        colors: panel.colors
        enabled: panel.canChange
        title: panel.texts.storageAutodiscover
        subtitle: panel.texts.storageAutodiscoverHint
        checked: panel.storage.storageAutoDiscover
        onToggled: value => panel.storage.startSetStorageAutoDiscover(value)
    }

    Text {
        objectName: "minFreeLine"
        width: parent.width
        text: panel.texts.minFreeSpace + ": " + Math.round(panel.storage.storageMinFreeGb) + " GB"
        color: panel.colors.text
        font.pixelSize: 14
        font.weight: Font.Bold
    }

    Slider {
        id: slider

        readonly property real shown: Math.max(from, Math.min(to, panel.storage.storageMinFreeGb))

        objectName: "minFreeSlider"
        width: parent.width
        from: 10
        to: 2000
        stepSize: 10
        snapMode: Slider.SnapAlways
        enabled: panel.canChange
        value: shown
        Material.accent: panel.colors.primary
        Accessible.name: panel.texts.minFreeSpace
        // A drag previews; a key press moves and saves at once.
        onMoved: {
            if (pressed)
                panel.storage.previewStorageMinFree(value)
            else
                save()
        }
        onPressedChanged: {
            if (!pressed)
                save()
        }

        function save() {
            const chosen = value
            value = Qt.binding(() => shown)
            panel.storage.startSaveStorageMinFree(chosen)
        }
    }

    Repeater {
        objectName: "storageRootRows"
        model: panel.storage.storageRoots

        StorageRootStatusRow {
            required property int index
            
            objectName: "storageRoot" + index
            required property storageRootStatus modelData

            width: panel.width - 28
            visible: index < 4
            colors: panel.colors
            cornerRadius: panel.cornerRadius
            root: modelData
        }
    }
    Text {
        objectName: "moreRoots"
        visible: text !== ""
        text: AdminViewRules.moreRootsLine(panel.storage.storageRoots.count)
        color: Qt.alpha(panel.colors.text, 0.62)
        font.pixelSize: 13
    }
    ProgressBar {
        objectName: "storageProgress"
        width: parent.width
        visible: panel.storage.storageRoots.count === 0 && panel.storage.storagePolicyBusy
        indeterminate: true
        Material.accent: panel.colors.primary
    }
}
