pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Forum

// One topic: its title and the start of its body, its category, replies,
// reactions and first three tags, and three actions that are never disabled
// (the operations decide). A tap anywhere else opens the topic.
Item {
    id: card

    required property forumTopicItem topic
    required property palette colors
    required property real cornerRadius
    required property var texts
    required property AppearanceStore feedback

    signal opened()
    signal reacted()
    signal followed()
    signal reported()

    implicitWidth: 320
    implicitHeight: content.height + 14 + 8 + actions.height + 6
    Accessible.role: Accessible.Button
    Accessible.name: topic.title
    Accessible.onPressAction: card.opened()

    SoftDecoration {
        anchors.fill: parent
        colors: card.colors
        cornerRadius: card.cornerRadius
        color: card.colors.primary
        fillOpacity: 0.08
    }

    // The press shows inside the card's own corners.
    Rectangle {
        anchors.fill: parent
        radius: Math.min(card.cornerRadius, width / 2, height / 2)
        color: card.colors.primary
        opacity: open.pressed ? 0.12 : hover.hovered ? 0.05 : 0

        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    TapHandler {
        id: open

        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            card.feedback.playHaptic("tap")
            card.opened()
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    Column {
        id: content

        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        Row {
            width: parent.width
            spacing: 8

            VeluntGlyph {
                icon: "topic"
                size: 22
                color: card.colors.primary
            }

            Text {
                objectName: "topicTitle"
                width: parent.width - 30
                text: card.topic.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: card.colors.text
                font.pixelSize: 16
                font.weight: Font.Black
            }
        }

        Text {
            objectName: "topicBody"
            width: parent.width
            visible: card.topic.body !== ""
            text: card.topic.body
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Qt.alpha(card.colors.text, 0.66)
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        Flow {
            width: parent.width
            spacing: 6

            BadgePill {
                text: card.topic.category
                color: card.colors.primary
            }
            BadgePill {
                objectName: "topicReplies"
                text: card.texts.forumReplyCount.arg(card.topic.postCount)
                color: card.colors.secondary
            }
            BadgePill {
                objectName: "topicReactions"
                text: card.texts.forumReactionCount.arg(card.topic.likes)
                color: card.colors.tertiary
            }
            Repeater {
                model: ForumViewRules.cardTags(card.topic.tags)

                Rectangle {
                    required property string modelData

                    width: tag.implicitWidth + 14
                    height: tag.implicitHeight + 6
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.alpha(card.colors.text, 0.2)

                    Text {
                        id: tag

                        anchors.centerIn: parent
                        text: "#" + parent.modelData
                        color: Qt.alpha(card.colors.text, 0.72)
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    // The actions keep to the card's foot, so they line up across a row.
    Row {
        id: actions

        x: 6
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        spacing: 2

        ForumIconButton {
            objectName: "usefulButton"
            glyph: "thumb_up_off_alt"
            tip: card.texts.forumUseful
            tint: card.colors.primary
            onClicked: {
                card.feedback.playHaptic("tap")
                card.reacted()
            }
        }
        ForumIconButton {
            objectName: "followButton"
            glyph: "notifications_none"
            tip: card.texts.forumFollow
            tint: card.colors.primary
            onClicked: {
                card.feedback.playHaptic("tap")
                card.followed()
            }
        }
        ForumIconButton {
            objectName: "reportButton"
            glyph: "outlined_flag"
            tip: card.texts.forumReport
            tint: card.colors.primary
            onClicked: {
                card.feedback.playHaptic("tap")
                card.reported()
            }
        }
    }
}
