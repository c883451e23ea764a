pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// One message: right for the user's own, left for others, in the colours of
// the bubble preset. A forwarded marker sits above a reply marker, then the
// text with its spoilers. A long press, a right click or the menu key asks for
// the actions; a sideways drag in the user's reply direction answers the
// message, and the bubble springs back to its place. A message of the user's
// that the server does not have says so under the bubble, with the server's
// reason when it refused it, and offers to send it again or drop it (it asks
// its owner to). It draws in the colours, the bubble theme and the radius it
// is given.
Item {
    id: bubble

    objectName: "bubble_" + messageId

    required property palette colors
    required property messageBubbleTheme theme
    required property real cornerRadius
    required property real motionScale
    // "left" or "right": the direction a drag answers the message in.
    required property string replySwipe
    // Plays the select feedback of a reply by drag.
    required property AppearanceStore feedback
    // The marker above a forwarded copy.
    required property string forwardedText
    required property demoMessage modelData
    required property string author
    required property string text
    required property var ranges
    required property bool hasReplyTo
    required property bool hasForwardedFrom
    required property bool mine
    required property bool notSent
    required property bool sending
    required property string sendError
    property SpoilerReveals reveals: null
    property real gutter: 16
    property real maxWidth: 320
    property bool keyboardCursor: false

    readonly property string messageId: modelData.id
    readonly property color textColor: mine ? theme.outgoingText : theme.incomingText
    readonly property bool swipesLeft: replySwipe === "left"
    // How far a drag must go to count as a reply, and how far it may go.
    readonly property real swipeThreshold: 64
    readonly property real swipeLimit: 96
    // The drag's current shift of the bubble: negative to the left.
    property real offset: 0

    signal replyRequested()
    signal actionsRequested()
    signal retryRequested()
    signal discardRequested()

    function follow(dx) {
        offset = swipesLeft ? Math.max(-swipeLimit, Math.min(0, dx)) : Math.min(swipeLimit, Math.max(0, dx))
    }

    function finishSwipe() {
        const answered = Math.abs(offset) >= swipeThreshold
        offset = 0
        if (answered) {
            feedback.playHaptic("select")
            replyRequested()
        }
    }

    height: box.height + 10 + (delivery.visible ? delivery.height + 4 : 0)
    Accessible.role: Accessible.ListItem
    Accessible.name: notSent ? text + ", Not sent" : text
    Accessible.onPressAction: actionsRequested()

    Behavior on offset {
        enabled: !swipe.active
        NumberAnimation { duration: Math.round(bubble.motionScale * 240); easing.type: Easing.OutBack }
    }

    // Uncovered by the drag at the edge it leaves behind.
    VeluntGlyph {
        objectName: "swipeReplyIcon"
        x: bubble.swipesLeft ? bubble.width - bubble.gutter - 22 - width : bubble.gutter + 22
        y: (box.height - height) / 2
        icon: "reply"
        size: 22
        color: bubble.colors.primary
        visible: bubble.offset !== 0
        opacity: Math.min(1, Math.abs(bubble.offset) / bubble.swipeThreshold)
    }

    Item {
        id: box

        objectName: "bubbleBox"
        x: (bubble.mine ? bubble.width - bubble.gutter - width : bubble.gutter) + bubble.offset
        width: Math.min(bubble.maxWidth, content.implicitWidth + 28)
        height: content.implicitHeight + 28

        SoftShadow {
            anchors.fill: fill
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 10
            spread: 0.05
            cornerRadius: fill.radius + glowRadius
            color: Qt.alpha(bubble.theme.outgoingStart, bubble.mine ? 0.16 : 0.06)
            // Under a nearly opaque bubble the glow cannot be seen.
            coveredRect: bubble.theme.opacity >= 0.85 ? Qt.rect(0, -anchors.topMargin, fill.width, fill.height) : Qt.rect(0, 0, 0, 0)
            coveredRadius: fill.radius
        }

        MessageBubbleBackground {
            id: fill

            anchors.fill: parent
            radius: bubble.cornerRadius
            startColor: Qt.alpha(bubble.mine ? bubble.theme.outgoingStart : bubble.theme.incomingStart, bubble.theme.opacity)
            endColor: Qt.alpha(bubble.mine ? bubble.theme.outgoingEnd : bubble.theme.incomingEnd, bubble.theme.opacity)
            borderColor: bubble.theme.borderColor
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: Math.min(fill.radius + 3, height / 2)
            color: "transparent"
            border.width: 2
            border.color: bubble.colors.primary
            visible: bubble.keyboardCursor
        }

        Column {
            id: content

            x: 14
            y: 14

            Row {
                objectName: "forwardedMarker"
                visible: bubble.hasForwardedFrom
                spacing: 4
                bottomPadding: 6
                opacity: 0.76

                VeluntGlyph {
                    anchors.verticalCenter: forwardedLabel.verticalCenter
                    icon: "send"
                    size: 14
                    color: bubble.textColor
                }

                Text {
                    id: forwardedLabel

                    text: bubble.forwardedText
                    color: bubble.textColor
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                }
            }

            Row {
                objectName: "replyMarker"
                visible: bubble.hasReplyTo
                spacing: 4
                bottomPadding: 6

                VeluntGlyph {
                    anchors.verticalCenter: replyLabel.verticalCenter
                    icon: "reply"
                    size: 14
                    color: bubble.theme.replyColor
                }

                Text {
                    id: replyLabel

                    // The marker is the same word in every language.
                    text: "reply"
                    color: bubble.theme.replyColor
                    font.pixelSize: 13
                    font.weight: Font.ExtraBold
                }
            }

            RichMessageText {
                messageId: bubble.messageId
                text: bubble.text
                ranges: bubble.ranges
                textColor: bubble.textColor
                spoilerColor: bubble.theme.spoilerColor
                reveals: bubble.reveals
                maxWidth: bubble.maxWidth - 28
            }
        }

        TapHandler {
            acceptedButtons: Qt.LeftButton
            onLongPressed: bubble.actionsRequested()
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: bubble.actionsRequested()
        }

        DragHandler {
            id: swipe

            target: null
            yAxis.enabled: false
            onTranslationChanged: if (active) bubble.follow(translation.x)
            onActiveChanged: if (!active) bubble.finishSwipe()
        }
    }

    Row {
        id: delivery

        objectName: "deliveryStatus"
        anchors.right: parent.right
        anchors.rightMargin: bubble.gutter
        y: box.height + 6
        spacing: 2
        visible: bubble.notSent || bubble.sending
        layoutDirection: Qt.RightToLeft

        TextAction {
            id: deleteAction

            objectName: "deleteUnsent"
            tint: bubble.colors.primary
            visible: bubble.notSent
            // Delivery texts are the client's own, like its other status notices.
            text: "Delete"
            glyph: "delete"
            implicitHeight: 32
            onClicked: bubble.discardRequested()
        }

        TextAction {
            id: retryAction

            objectName: "retryUnsent"
            tint: bubble.colors.primary
            visible: bubble.notSent
            text: "Retry"
            glyph: "refresh"
            implicitHeight: 32
            onClicked: bubble.retryRequested()
        }

        Text {
            objectName: "deliveryLabel"
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 6
            // On narrow windows a long reason is cut short rather than pushed
            // off the left edge; the full text stays in the accessible name.
            width: Math.min(implicitWidth, bubble.width - 2 * bubble.gutter
                            - (bubble.notSent ? retryAction.width + deleteAction.width + 2 * delivery.spacing : 0))
            elide: Text.ElideRight
            text: bubble.sending ? "Sending…" : "Not sent" + (bubble.sendError !== "" ? ": " + bubble.sendError : "")
            color: bubble.sending ? Qt.alpha(bubble.colors.text, 0.7)
                : bubble.colors.dark ? "#ff8a80" : "#c62828"
            font.pixelSize: 12
            font.weight: Font.Bold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
