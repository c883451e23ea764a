import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The book search line: a search icon before the text, a hint while it
// is empty, on the page colour at 58 % with the app's corners.
Item {
    id: field

    required property palette colors
    required property real cornerRadius
    property string hint
    property alias text: input.text
    readonly property alias input: input

    implicitWidth: 280
    implicitHeight: 52

    Rectangle {
        anchors.fill: parent
        radius: Math.min(field.cornerRadius, height / 2)
        color: Qt.alpha(field.colors.background, 0.58)
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, 0.16)
    }

    VeluntGlyph {
        id: glyph

        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "search"
        size: 22
        color: input.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, 0.58)
    }

    TextField {
        id: input

        objectName: field.objectName + "Input"
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        topPadding: 0
        bottomPadding: 0
        leftPadding: 0
        rightPadding: 0
        topInset: 0
        bottomInset: 0
        background: null
        color: field.colors.text
        placeholderText: field.hint
        placeholderTextColor: Qt.alpha(field.colors.text, 0.5)
        selectionColor: Qt.alpha(field.colors.primary, 0.32)
        font.pixelSize: 16
        inputMethodHints: Qt.ImhNoPredictiveText
        Accessible.name: field.hint
    }

    // The whole line takes the click, and keeps it from what lies beneath.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: input.forceActiveFocus()
    }

    HoverHandler {
        cursorShape: Qt.IBeamCursor
    }
}
