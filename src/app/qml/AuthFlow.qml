import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Account
import Velunt.Appearance

// Sign-in and registration on one soft panel over the app wallpaper: e-mail and
// password, the e-mail code (always for registration, on demand as a second
// factor for sign-in) and the way to password recovery. AuthFlowForm holds the
// rules and the countdown; this view holds what is typed.
Item {
    id: root

    objectName: "authFlow"

    required property VeluntState appState

    readonly property bool login: form.mode === "login"
    readonly property string shownMessage: form.message !== "" ? form.message : appState.account.authMessage
    readonly property int fadeMs: scaled(220, appState.appearance.motionScale)

    // A call into C++ is re-run only when an argument changes: motionScale is
    // passed so the duration follows it.
    function scaled(baseMs, motionScale) {
        return appState.appearance.scaledDuration(baseMs)
    }

    function submit() {
        form.submit(emailField.text, passwordField.text, confirmField.text, emailCodeField.text,
                    secondFactorField.text)
    }

    function openPasswordReset() {
        const sheet = resetSheet.createObject(root, { "appState": root.appState }) as PasswordResetSheet
        sheet.passwordReset.connect(root.showPasswordChanged)
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    function showPasswordChanged() {
        snackBar.show("Password changed")
    }

    AuthFlowForm {
        id: form

        objectName: "authForm"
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

            objectName: "authPanel"
            colors: root.appState.appearance.palette
            cornerRadius: root.appState.appearance.cornerRadius
            width: Math.min(560, scroller.width - 2 * adaptive.gutter)
            x: (scroller.width - width) / 2
            y: Math.max(scroller.margin, (scroller.height - height) / 2)

            Row {
                width: parent.width
                spacing: 14

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 58
                    height: 58
                    source: "qrc:/assets/branding/velunt-logo.svg"
                    sourceSize.width: 116
                    sourceSize.height: 116
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }

                Text {
                    objectName: "authTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 58 - 14
                    text: form.title
                    wrapMode: Text.Wrap
                    color: root.appState.appearance.palette.text
                    font.pixelSize: adaptive.compact ? 26 : 32
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            SegmentedChoice {
                objectName: "authMode"
                width: parent.width
                colors: root.appState.appearance.palette
                feedback: root.appState.appearance
                current: form.mode
                options: [
                    { "value": "register", "label": "Register", "icon": "person_add" },
                    { "value": "login", "label": "Login", "icon": "login" }
                ]
                onChosen: (value) => form.mode = value
            }

            ResetField {
                id: emailField

                objectName: "emailField"
                width: parent.width
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "Email"
                icon: "alternate_email"
                onAccepted: root.submit()
            }

            ResetField {
                id: passwordField

                objectName: "passwordField"
                width: parent.width
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "Password"
                icon: "lock"
                obscure: true
                onAccepted: root.submit()
            }

            ResetField {
                id: confirmField

                objectName: "confirmField"
                width: parent.width
                visible: !root.login
                colors: root.appState.appearance.palette
                cornerRadius: root.appState.appearance.cornerRadius
                label: "Confirm password"
                icon: "verified"
                obscure: true
                onAccepted: root.submit()
            }

            // The code field and its button side by side; on a narrow panel the
            // button goes under the field.
            Flow {
                id: codeRow

                readonly property bool stacked: width < 420

                objectName: "codeRow"
                width: parent.width
                spacing: 10
                visible: form.showCodeRow

                ResetField {
                    id: emailCodeField

                    objectName: "emailCodeField"
                    width: codeRow.stacked ? codeRow.width : codeRow.width - codeButton.width - codeRow.spacing
                    visible: !root.login
                    colors: root.appState.appearance.palette
                    cornerRadius: root.appState.appearance.cornerRadius
                    label: "Email code"
                    icon: "pin"
                    onAccepted: root.submit()
                }

                ResetField {
                    id: secondFactorField

                    objectName: "secondFactorField"
                    width: emailCodeField.width
                    visible: root.login
                    colors: root.appState.appearance.palette
                    cornerRadius: root.appState.appearance.cornerRadius
                    label: "2FA email code or TOTP"
                    icon: "shield"
                    onAccepted: root.submit()
                }

                SoftButton {
                    id: codeButton

                    objectName: "sendCodeButton"
                    width: codeRow.stacked ? codeRow.width : Math.max(implicitWidth, 132)
                    height: codeRow.stacked ? 44 : 60
                    colors: root.appState.appearance.palette
                    feedback: root.appState.appearance
                    label: form.codeButtonCaption
                    icon: "mail"
                    // Inert while the countdown runs (the form ignores presses then).
                    opacity: form.cooldown.running ? 0.62 : 1
                    onPressed: form.sendCode(emailField.text)
                }
            }

            Text {
                id: messageLine

                objectName: "authMessage"
                width: parent.width
                visible: text !== ""
                text: root.shownMessage
                wrapMode: Text.Wrap
                color: root.appState.appearance.palette.text
                font.pixelSize: 14
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text

                onTextChanged: fade.restart()

                NumberAnimation {
                    id: fade

                    target: messageLine
                    property: "opacity"
                    from: 0
                    to: 0.86
                    duration: root.fadeMs
                    easing.type: Easing.OutCubic
                }
            }

            Item {
                width: parent.width
                height: Math.max(forgotButton.height, mainButton.height) + 4

                TextAction {
                    id: forgotButton

                    objectName: "forgotPasswordButton"
                    anchors.left: parent.left
                    anchors.leftMargin: -8
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - mainButton.width - 4)
                    tint: root.appState.appearance.palette.primary
                    text: "Forgot password"
                    onClicked: root.openPasswordReset()
                }

                SoftButton {
                    id: mainButton

                    objectName: "authSubmitButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(implicitWidth, 132)
                    colors: root.appState.appearance.palette
                    feedback: root.appState.appearance
                    label: root.appState.account.authBusy ? "Please wait" : root.login ? "Enter" : "Create"
                    icon: root.login ? "login" : "arrow_forward"
                    opacity: root.appState.account.authBusy ? 0.72 : 1
                    onPressed: root.submit()
                }
            }
        }
    }

    Component {
        id: resetSheet

        PasswordResetSheet {}
    }

    VeluntSnackBar {
        id: snackBar

        colors: root.appState.appearance.palette
        cornerRadius: root.appState.appearance.cornerRadius
    }
}
