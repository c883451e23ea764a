import QtQuick
import QtQuick.Controls
import Velunt.Core

// A labelled text input of several lines, in the look of the entry screens'
// fields: filled, outlined, the label above the text once there is any. It
// grows with its text up to visibleLines, then scrolls.
Item {
    id: field

    required property palette colors
    required property real cornerRadius
    property string label
    property int visibleLines: 3
    property alias text: input.text
    readonly property alias input: input

    readonly property bool raised: input.activeFocus || input.text.length > 0 || input.preeditText.length > 0
    readonly property real lineHeight: metrics.height

    implicitWidth: 280
    implicitHeight: 27 + Math.min(Math.max(1, input.lineCount), visibleLines) * lineHeight + 12

    FontMetrics {
        id: metrics

        font: input.font
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(field.cornerRadius, 30)
        color: Qt.alpha(field.colors.background, 0.58)
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, hover.hovered ? 0.3 : 0.16)

        Behavior on border.color { ColorAnimation { duration: 140 } }
    }

    Text {
        x: 18
        width: field.width - 34
        y: field.raised ? 9 : 19
        text: field.label
        elide: Text.ElideRight
        color: input.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, 0.62)
        font.pixelSize: field.raised ? 12 : 15
        font.weight: field.raised ? Font.Bold : Font.Normal
        Accessible.ignored: true

        Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }

    Flickable {
        id: scroller

        x: 18
        y: 27
        width: field.width - 34
        height: field.height - 27 - 8
        contentWidth: width
        contentHeight: input.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        TextArea.flickable: TextArea {
            id: input

            objectName: field.objectName + "Input"
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            topInset: 0
            bottomInset: 0
            background: null
            wrapMode: TextEdit.Wrap
            opacity: field.raised ? 1 : 0
            color: field.colors.text
            selectionColor: Qt.alpha(field.colors.primary, 0.32)
            selectedTextColor: field.colors.text
            font.pixelSize: 16
            Accessible.name: field.label
        }
    }

    // The whole field takes the click, and keeps it: in a sheet, a click on
    // the label must not reach a button beneath.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: input.forceActiveFocus()
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.IBeamCursor
    }
}
