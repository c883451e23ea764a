import QtQuick
import QtQuick.Controls
import Velunt.Core

// A text box of several lines, outlined with the app's corners: it grows
// with its text from minLines to maxLines, then scrolls. While it is empty it
// shows its hint; a field with a label shows the label there instead, and
// above the text once there is any, as the entry fields do.
Item {
    id: field

    required property palette colors
    required property real cornerRadius
    property string hint
    property string label
    property int minLines: 1
    property int maxLines: 3
    property alias text: area.text
    readonly property alias input: area

    readonly property bool raised: label !== "" && (area.activeFocus || area.text.length > 0)
    readonly property real textTop: raised ? 27 : 14
    readonly property real lineHeight: metrics.height
    readonly property real textHeight: Math.min(Math.max(area.contentHeight, minLines * lineHeight),
                                                maxLines * lineHeight)

    implicitWidth: 280
    implicitHeight: textTop + textHeight + 14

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

    Text {
        x: 16
        y: 9
        width: field.width - 32
        visible: field.raised
        text: field.label
        elide: Text.ElideRight
        color: area.activeFocus ? field.colors.primary : Qt.alpha(field.colors.text, 0.62)
        font.pixelSize: 12
        font.weight: Font.Bold
        Accessible.ignored: true
    }

    Flickable {
        id: flick

        x: 16
        y: field.textTop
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
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            topInset: 0
            bottomInset: 0
            background: null
            wrapMode: TextEdit.Wrap
            color: field.colors.text
            placeholderText: field.raised ? "" : (field.label !== "" ? field.label : field.hint)
            placeholderTextColor: Qt.alpha(field.colors.text, 0.5)
            selectionColor: Qt.alpha(field.colors.primary, 0.32)
            font.pixelSize: 16
            Accessible.name: field.label !== "" ? field.label : field.hint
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
