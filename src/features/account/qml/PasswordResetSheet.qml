pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// Password recovery as a modal bottom sheet: e-mail, the code sent to it, the
// new password twice. PasswordResetForm holds the rules and the countdown; its
// notices show as snack bars. A successful reset closes the sheet and emits
// passwordReset, so the opener can say so. The opener creates a fresh sheet
// each time and destroys it once closed, which also ends its countdown.
Popup {
    id: sheet

    objectName: "passwordResetSheet"

    required property VeluntState appState

    signal passwordReset()

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0
    // The on-screen keyboard, where there is one, pushes the sheet up.
    readonly property var inputMethod: Qt.inputMethod
    readonly property real keyboardHeight: inputMethod ? inputMethod.keyboardRectangle.height : 0
    readonly property real available: parent ? parent.height - keyboardHeight - 24 : 0

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 0
    height: Math.min(body.height, available)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - keyboardHeight - height + slide * (height + 24) : 0

    onOpened: emailField.input.forceActiveFocus()

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 280; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 200; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.appState.appearance.palette.dark ? 0.5 : 0.28)
    }

    background: null

    PasswordResetForm {
        id: form

        objectName: "resetForm"
        account: sheet.appState.account
        appearance: sheet.appState.appearance
        onNotice: (text) => snackBar.show(text)
        onSucceeded: {
            sheet.passwordReset()
            sheet.close()
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        SoftSheet {
            id: body

            objectName: "passwordResetPanel"
            width: sheet.width
            colors: sheet.appState.appearance.palette
            cornerRadius: sheet.appState.appearance.cornerRadius
            Accessible.role: Accessible.Dialog
            Accessible.name: "Password recovery"

            Row {
                width: parent.width
                spacing: 12

                SoftIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    tint: sheet.appState.appearance.palette.primary
                    icon: "lock_reset"
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 46 - 12
                    text: "Password recovery"
                    wrapMode: Text.Wrap
                    color: sheet.appState.appearance.palette.text
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            ResetField {
                id: emailField

                objectName: "resetEmailField"
                width: parent.width
                colors: sheet.appState.appearance.palette
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: "Email"
                icon: "alternate_email"
            }

            Item {
                width: parent.width
                height: 60

                ResetField {
                    id: codeField

                    objectName: "resetCodeField"
                    width: parent.width - codeButton.width - 10
                    colors: sheet.appState.appearance.palette
                    cornerRadius: sheet.appState.appearance.cornerRadius
                    label: "Code"
                    icon: "pin"
                }

                SoftButton {
                    id: codeButton

                    objectName: "resetSendCodeButton"
                    anchors.right: parent.right
                    width: Math.max(implicitWidth, 132)
                    height: parent.height
                    colors: sheet.appState.appearance.palette
                    feedback: sheet.appState.appearance
                    label: form.codeButtonCaption
                    icon: "mail"
                    opacity: form.cooldown.running ? 0.62 : 1
                    onPressed: form.sendCode(emailField.text)
                }
            }

            ResetField {
                id: newPasswordField

                objectName: "newPasswordField"
                width: parent.width
                colors: sheet.appState.appearance.palette
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: "New password"
                icon: "key"
                obscure: true
            }

            ResetField {
                id: confirmField

                objectName: "resetConfirmField"
                width: parent.width
                colors: sheet.appState.appearance.palette
                cornerRadius: sheet.appState.appearance.cornerRadius
                label: "Confirm password"
                icon: "verified"
                obscure: true
                onAccepted: resetButton.activate()
            }

            Item {
                width: parent.width
                height: Math.max(note.height, resetButton.height)

                Text {
                    id: note

                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - resetButton.width - 14
                    text: "After too many code or password attempts, Velunt locks recovery for a while and asks to wait."
                    wrapMode: Text.Wrap
                    color: Qt.alpha(sheet.appState.appearance.palette.text, 0.62)
                    font.pixelSize: 13
                }

                SoftButton {
                    id: resetButton

                    objectName: "resetSubmitButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(implicitWidth, 112)
                    colors: sheet.appState.appearance.palette
                    feedback: sheet.appState.appearance
                    label: "Reset"
                    icon: "check"
                    opacity: form.busy ? 0.72 : 1
                    onPressed: form.reset(emailField.text, codeField.text, newPasswordField.text,
                                          confirmField.text)
                }
            }
        }
    }

    VeluntSnackBar {
        id: snackBar

        objectName: "resetSnackBar"
        z: 1
        colors: sheet.appState.appearance.palette
        cornerRadius: sheet.appState.appearance.cornerRadius
        // Above the sheet when there is room, so it never hides the buttons.
        spaceBelow: sheet.height + 12 < (parent ? parent.height - 80 : 0) ? sheet.height + 12 : 16
    }
}
