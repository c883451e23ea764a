pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls

// One list of users: a field to add someone by @handle, and a chip per user id
// whose delete button takes it off the list.
Column {
    id: editor

    objectName: "privacyList_" + kind

    required property palette colors
    required property SecurityStore security
    required property var texts
    property string kind
    property string title
    property var ids: []

    // The field empties before the search starts, also when the add then fails.
    function add() {
        const text = field.text.trim()
        if (text === "")
            return
        field.clear()
        security.startAddPrivacyUser(kind, text)
    }

    spacing: 6
    Material.accent: colors.primary

    Text {
        text: editor.title
        color: editor.colors.text
        font.pixelSize: 14
        font.weight: Font.Bold
    }

    Row {
        width: parent.width
        spacing: 8

        TextField {
            id: field

            objectName: "addUserField"
            width: parent.width - addButton.width - parent.spacing
            placeholderText: editor.texts.addUser
            enabled: !editor.security.privacyBusy
            Accessible.name: placeholderText
            onAccepted: editor.add()
        }
        RoundButton {
            id: addButton

            objectName: "addUserButton"
            highlighted: true
            enabled: !editor.security.privacyBusy
            ToolTip.visible: hovered
            ToolTip.text: editor.texts.addUser
            Accessible.name: editor.texts.addUser
            onClicked: editor.add()

            contentItem: VeluntGlyph {
                icon: "person_add"
                size: 20
                color: "#ffffff"
            }
        }
    }

    Flow {
        width: parent.width
        spacing: 6
        visible: editor.ids.length > 0

        Repeater {
            model: editor.ids

            Rectangle {
                id: chip

                required property string modelData

                objectName: "privacyChip_" + modelData
                width: chipText.implicitWidth + remove.width + 22
                height: 32
                radius: 16
                color: Qt.alpha(editor.colors.primary, 0.12)

                Text {
                    id: chipText

                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: editor.security.shortUserId(chip.modelData)
                    color: editor.colors.text
                    font.pixelSize: 13
                }
                RoundButton {
                    id: remove

                    objectName: "removeChip"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 30
                    flat: true
                    enabled: !editor.security.privacyBusy
                    Accessible.name: "Remove " + chipText.text
                    onClicked: editor.security.startRemovePrivacyUser(editor.kind, chip.modelData)

                    contentItem: VeluntGlyph {
                        icon: "close"
                        size: 16
                        color: editor.colors.text
                    }
                }
            }
        }
    }
}
