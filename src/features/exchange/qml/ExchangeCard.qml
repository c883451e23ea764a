pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls

// One card of the exchange feed: its kind's icon; title, description and tags;
// views, likes and the buttons Like, Dislike and Save to Files, with the
// dislikes below them when there are any. The texts keep to a fixed number of
// lines, so every card of the grid is as tall as the others. While the
// exchange is busy the buttons are off; signed out, they say to sign in.
SoftPanel {
    id: card

    objectName: "exchangeCard_" + title

    required property ExchangeStore exchange
    // Plays the tap of the buttons.
    required property AppearanceStore feedback
    required property bool signedIn
    required property var texts
    required property exchangeItem modelData
    required property string title
    required property string description
    required property string fileType
    required property var tags
    required property int views
    required property int likes
    required property int dislikes

    readonly property color textColor: colors.text

    function kindIcon(kind) {
        switch (kind) {
        case "music": return "equalizer"
        case "book": return "menu_book"
        default: return "image"
        }
    }

    // A button's press: the notice to sign in, or the tap and then the action.
    function press(signedOutNotice, action) {
        if (!signedIn) {
            exchange.setExchangeNotice(signedOutNotice)
            return
        }
        feedback.playHaptic("tap")
        action()
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: texts.exchangeCardName.arg(title).arg(views).arg(likes)

    Item {
        width: parent.width
        height: Math.max(kindIcon.height, details.height, counts.height)

        SoftIcon {
            id: kindIcon

            objectName: "cardKindIcon"
            tint: card.colors.primary
            icon: card.kindIcon(card.fileType)
        }

        Column {
            id: details

            anchors.left: kindIcon.right
            anchors.leftMargin: 12
            anchors.right: counts.left
            anchors.rightMargin: 8
            spacing: 6

            Text {
                objectName: "cardTitle"
                width: parent.width
                height: 2 * fontMetrics.lineSpacing + 1
                text: card.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: card.textColor
                font.pixelSize: 17
                font.weight: Font.Bold

                FontMetrics {
                    id: fontMetrics

                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
            }
            // Its two lines of room stay when there is no description.
            Text {
                objectName: "cardDescription"
                width: parent.width
                height: 2 * descriptionMetrics.lineSpacing + 1
                opacity: card.description !== "" ? 1 : 0
                text: card.description
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha(card.textColor, 0.66)
                font.pixelSize: 13
                font.weight: Font.DemiBold

                FontMetrics {
                    id: descriptionMetrics

                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            // Two rows of chips at most; a card keeps its height whatever its tags.
            Flow {
                objectName: "cardTags"
                width: parent.width
                height: 2 * 22 + 6
                spacing: 6
                clip: true

                Repeater {
                    model: card.tags

                    BadgePill {
                        required property string modelData

                        text: modelData
                        color: card.colors.secondary
                        height: 22
                    }
                }
            }
        }

        Column {
            id: counts

            anchors.right: parent.right
            width: buttons.width
            spacing: 4

            Text {
                objectName: "cardViews"
                anchors.right: parent.right
                text: card.views
                color: card.textColor
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Row {
                anchors.right: parent.right
                spacing: 2

                VeluntGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "favorite"
                    size: 16
                    color: card.colors.tertiary
                }
                Text {
                    objectName: "cardLikes"
                    anchors.verticalCenter: parent.verticalCenter
                    text: " " + card.likes
                    color: card.textColor
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            Row {
                id: buttons

                anchors.right: parent.right
                spacing: 0

                CardButton {
                    objectName: "likeButton"
                    glyph: "favorite_border"
                    tip: card.texts.exchangeLike
                    enabled: !card.exchange.exchangeBusy
                    onClicked: card.press("Sign in to react",
                                          () => card.exchange.startReaction(card.modelData, "like"))
                }
                CardButton {
                    objectName: "dislikeButton"
                    glyph: "heart_broken"
                    tip: card.texts.exchangeDislike
                    enabled: !card.exchange.exchangeBusy
                    onClicked: card.press("Sign in to react",
                                          () => card.exchange.startReaction(card.modelData, "dislike"))
                }
                CardButton {
                    objectName: "saveButton"
                    glyph: "cloud_download"
                    tip: card.texts.exchangeSave
                    enabled: !card.exchange.exchangeBusy
                    onClicked: card.press("Sign in to save files",
                                          () => card.exchange.startSave(card.modelData))
                }
            }
            // Room for the line is kept when there is none, so cards stay equally tall.
            Text {
                objectName: "cardDislikes"
                anchors.right: parent.right
                opacity: card.dislikes > 0 ? 1 : 0
                text: card.texts.exchangeDislikes.arg(card.dislikes)
                color: Qt.alpha(card.textColor, 0.55)
                font.pixelSize: 12
                font.weight: Font.Bold
                Accessible.ignored: card.dislikes <= 0
            }
        }
    }
}
