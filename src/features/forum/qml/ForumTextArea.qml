import QtQuick
import QtQuick.Controls
import Velunt.Core

// A text box of several lines, outlined with the app's corners: it grows
// with its text from minLines to maxLines, then scrolls. The hint shows while
// it is empty.
Item {
    id: field

    required property palette colors
    required property real cornerRadius
    property string hint
    property int minLines: 1
    property int maxLines: 3
    property alias text: area.text
    readonly property alias input: area

    readonly property real lineHeight: metrics.height
    readonly property real textHeight: Math.min(Math.max(area.contentHeight, minLines * lineHeight),
                                                maxLines * lineHeight)

    implicitWidth: 280
    implicitHeight: textHeight + 28

    FontMetrics {
        id: metrics

        font: area.font
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(field.cornerRadius, 26)
        color: Qt.alpha(field.colors.background, 0.52)
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, 0.16)
    }

    Flickable {
        id: flick

        x: 16
        y: 14
        width: field.width - 32
        height: field.textHeight
        contentWidth: width
        contentHeight: area.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        TextArea.flickable: TextArea {
            id: area

            objectName: field.objectName + "Input"
            padding: 0
            topInset: 0
            bottomInset: 0
            background: null
            wrapMode: TextEdit.Wrap
            color: field.colors.text
            placeholderText: field.hint
            placeholderTextColor: Qt.alpha(field.colors.text, 0.5)
            selectionColor: Qt.alpha(field.colors.primary, 0.32)
            font.pixelSize: 16
            Accessible.name: field.hint
        }
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: area.forceActiveFocus()
    }

    HoverHandler {
        cursorShape: Qt.IBeamCursor
    }
}
