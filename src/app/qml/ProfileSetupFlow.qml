import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance

// Choosing a unique @username (and optional names) after the first sign-in, on
// a soft panel over the app wallpaper. ProfileSetupForm holds the rule and the
// message; the root moves on once the user has a username.
Item {
    id: root

    objectName: "profileSetupFlow"

    required property VeluntState appState

    function save() {
        form.save(usernameField.text, firstNameField.text, lastNameField.text)
    }

    ProfileSetupForm {
        id: form

        objectName: "profileSetupForm"
        account: root.appState.account
    }

    VeluntAdaptive {
        id: adaptive
    }
    // The size goes in through Binding elements (see ScreenFrame).
    Binding {
        target: adaptive
        property: "width"
        value: root.Window.window ? root.Window.window.width : 0
    }
    Binding {
        target: adaptive
        property: "height"
        value: root.Window.window ? root.Window.window.height : 0
    }

    VeluntWallpaper {
        anchors.fill: parent
        appearance: root.appState.appearance
    }

    Flickable {
        id: scroller

        readonly property real margin: adaptive.gutter + 8

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, panel.height + 2 * margin)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {}

        SoftPanel {
            id: panel

            objectName: "profileSetupPanel"
            colors: root.appState.appearance.palette
            cornerRadius: root.appState.appearance.cornerRadius
            width: Math.min(560, scroller.width - 2 * adaptive.gutter)
            x: (scroller.width - width) / 2
            y: Math.max(scroller.margin, (scroller.height - height) / 2)

            Row {
                width: parent.width
                spacing: 12

                SoftIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    tint: root.appState.appearance.palette.primary
                    icon: "alternate_email"
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 46 - 12
                    text: "Choose your @Username"
                    wrapMode: Text.Wrap
                    color: root.appState.appearance.palette.text
                    font.pixelSize: adaptive.compact ? 24 : 30
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            ResetField {
                id: usernameField

                objectName: "usernameField"
                width: parent.width
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "@Username"
                icon: "badge"
                onAccepted: root.save()
            }

            ResetField {
                id: firstNameField

                objectName: "firstNameField"
                width: parent.width
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "First name optional"
                icon: "person"
                onAccepted: root.save()
            }

            ResetField {
                id: lastNameField

                objectName: "lastNameField"
                width: parent.width
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "Last name optional"
                icon: "person_outline"
                onAccepted: root.save()
            }

            Text {
                width: parent.width
                text: "@ is optional. Usernames are unique without letter-case tricks."
                wrapMode: Text.Wrap
                color: Qt.alpha(root.appState.appearance.palette.text, 0.64)
                font.pixelSize: 13
                font.weight: Font.Bold
            }

            Text {
                objectName: "profileSetupMessage"
                width: parent.width
                visible: text !== ""
                text: form.message
                wrapMode: Text.Wrap
                color: root.appState.appearance.palette.tertiary
                font.pixelSize: 14
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                width: parent.width
                height: saveButton.height

                SoftButton {
                    id: saveButton

                    objectName: "profileSetupSave"
                    anchors.right: parent.right
                    width: Math.max(implicitWidth, 140)
                    colors: root.appState.appearance.palette
                    feedback: root.appState.appearance
                    label: root.appState.account.authBusy ? "Saving" : "Continue"
                    icon: "check"
                    opacity: root.appState.account.authBusy ? 0.72 : 1
                    onPressed: root.save()
                }
            }
        }
    }
}
