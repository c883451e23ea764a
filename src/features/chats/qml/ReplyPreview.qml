import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// The message the next send answers, above the field; it fades in and out, and
// its close button drops the reply.
Item {
    id: preview

    objectName: "replyPreview"

    required property ChatComposer composer
    required property palette colors
    required property real cornerRadius
    required property real motionScale
    required property var texts

    readonly property bool shown: composer.replyToId !== ""
    readonly property int fadeMs: Math.round(motionScale * 220)
    // The text stays while the box fades out.
    property string shownText

    implicitHeight: shown ? box.height + 8 : 0
    visible: opacity > 0
    opacity: shown ? 1 : 0
    clip: true
    Accessible.role: Accessible.Pane
    Accessible.name: texts.reply + ": " + shownText

    Component.onCompleted: shownText = composer.replyToText

    Behavior on opacity { NumberAnimation { duration: preview.fadeMs } }
    Behavior on implicitHeight { NumberAnimation { duration: preview.fadeMs; easing.type: Easing.OutCubic } }

    Connections {
        target: preview.composer

        function onReplyChanged() {
            if (preview.composer.replyToId !== "")
                preview.shownText = preview.composer.replyToText
        }
    }

    Item {
        id: box

        width: parent.width
        height: Math.max(close.height, label.implicitHeight) + 12

        SoftDecoration {
            anchors.fill: parent
            colors: preview.colors
            cornerRadius: preview.cornerRadius
            color: preview.colors.primary
            fillOpacity: 0.12
        }

        VeluntGlyph {
            id: icon

            x: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: "reply"
            size: 20
            color: preview.colors.primary
        }

        Text {
            id: label

            objectName: "replyPreviewText"
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.right: close.left
            anchors.verticalCenter: parent.verticalCenter
            text: preview.shownText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: preview.colors.text
            font.pixelSize: 14
        }

        ToolButton {
            id: close

            objectName: "replyPreviewClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "close"
            font.family: "Material Icons"
            font.capitalization: Font.MixedCase
            font.pixelSize: 18
            enabled: preview.shown
            Accessible.name: "Cancel reply"
            onClicked: preview.composer.clearReply()
        }
    }
}
