import QtQuick
import QtQuick.Controls
import Velunt.Core

// The labelled text input of the entry screens: a filled, outlined field with
// its icon in front and a label that floats above the text once there is any.
// An obscured field shows "•" and keeps predictive text (smart dashes and
// quotes included) off.
Item {
    id: field

    required property palette colors
    required property real cornerRadius
    property string label
    property string icon
    property bool obscure: false
    property alias text: input.text
    readonly property alias input: input

    // Enter or Return in the field.
    signal accepted()

    readonly property color primary: colors.primary
    readonly property color textColor: colors.text
    readonly property bool raised: input.activeFocus || input.text.length > 0 || input.preeditText.length > 0
    readonly property real textLeft: icon !== "" ? 54 : 18

    implicitWidth: 280
    implicitHeight: 60

    Rectangle {
        anchors.fill: parent
        radius: Math.min(field.cornerRadius, height / 2)
        color: Qt.alpha(field.colors.background, 0.58)
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? field.primary : Qt.alpha(field.textColor, hover.hovered ? 0.3 : 0.16)

        Behavior on border.color { ColorAnimation { duration: 140 } }
    }

    VeluntGlyph {
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        icon: field.icon
        size: 22
        visible: field.icon !== ""
        color: input.activeFocus ? field.primary : Qt.alpha(field.textColor, 0.58)
    }

    Text {
        id: labelText

        x: field.textLeft
        width: field.width - field.textLeft - 16
        y: field.raised ? 9 : (field.height - height) / 2
        text: field.label
        elide: Text.ElideRight
        color: input.activeFocus ? field.primary : Qt.alpha(field.textColor, 0.62)
        font.pixelSize: field.raised ? 12 : 15
        font.weight: field.raised ? Font.Bold : Font.Normal
        Accessible.ignored: true

        Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Behavior on font.pixelSize { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }

    TextField {
        id: input

        objectName: field.objectName + "Input"
        x: field.textLeft
        y: 27
        width: field.width - field.textLeft - 16
        height: field.height - 33
        padding: 0
        topPadding: 0
        bottomPadding: 0
        leftPadding: 0
        rightPadding: 0
        topInset: 0
        bottomInset: 0
        background: null
        verticalAlignment: TextInput.AlignVCenter
        opacity: field.raised ? 1 : 0
        color: field.textColor
        selectionColor: Qt.alpha(field.primary, 0.32)
        selectedTextColor: field.textColor
        font.pixelSize: 16
        echoMode: field.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: field.obscure
                          ? Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                          : Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: field.label
        Accessible.passwordEdit: field.obscure
        onAccepted: field.accepted()
    }

    // The whole field, label and icon included, takes the click, and keeps it:
    // in a sheet, a click on the label must not reach a button beneath.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: input.forceActiveFocus()
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.IBeamCursor
    }
}
