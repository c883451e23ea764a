pragma ComponentBehavior: Bound
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Forum

// The forum as a panel of the exchange screen, as tall as its content needs
// at the width it is given: a header with refresh and create, the search
// line, a chip per category (All first, with the count of the topics loaded),
// the forum's notice while there is one, and the first six topics. Typing
// refreshes once 280 ms after the last keystroke; a chip refreshes the chosen
// category at once, without the typed text and without cancelling a search
// still waiting.
SoftPanel {
    id: panel

    required property VeluntState appState
    readonly property ForumStore forum: appState.forum
    readonly property var texts: appState.session.texts
    readonly property string language: appState.session.language

    // The cards shown: the first topics of the list, at most this many.
    readonly property int shownTopics: 6

    function refresh() {
        forum.startRefresh(search.text)
    }

    function openCreateTopic() {
        if (!appState.session.signedIn) {
            forum.startSetForumNotice()
            return
        }
        createSheet.openFresh()
    }

    function chooseCategory(id) {
        appState.appearance.playHaptic("select")
        forum.startSelectCategory(id)
    }

    objectName: "forumPanel"
    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius

    Timer {
        id: searchDelay

        objectName: "forumSearchDelay"
        interval: 280
        onTriggered: panel.refresh()
    }

    Item {
        width: parent.width
        height: 46

        SoftIcon {
            id: headIcon

            tint: panel.colors.primary
            icon: "forum"
        }

        Text {
            anchors.left: headIcon.right
            anchors.leftMargin: 12
            anchors.right: headActions.left
            anchors.verticalCenter: parent.verticalCenter
            text: panel.texts.forum
            elide: Text.ElideRight
            color: panel.colors.text
            font.pixelSize: 20
            font.weight: Font.Black
        }

        Row {
            id: headActions

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter

            ForumIconButton {
                objectName: "forumRefreshButton"
                glyph: "refresh"
                tip: panel.texts.forumRefresh
                tint: panel.colors.primary
                enabled: !panel.forum.forumBusy
                onClicked: panel.refresh()
            }
            ForumIconButton {
                objectName: "forumCreateButton"
                glyph: "add_comment"
                tip: panel.texts.forumCreateTopic
                tint: panel.colors.primary
                enabled: !panel.forum.forumBusy
                onClicked: panel.openCreateTopic()
            }
        }
    }

    Column {
        width: parent.width
        spacing: 10

        ForumSearchField {
            id: search

            objectName: "forumSearch"
            width: parent.width
            colors: panel.colors
            cornerRadius: panel.cornerRadius
            hint: panel.texts.forumSearch
            onTextChanged: searchDelay.restart()
        }

        // The categories are the service's fixed few, not a list that grows
        // with the account: the strip makes a chip for each.
        Flickable {
            objectName: "forumCategories"
            width: parent.width
            height: 42
            contentWidth: chips.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips

                y: 1
                spacing: 8

                ChoiceChip {
                    objectName: "forumCategory_all"
                    colors: panel.colors
                    text: ForumViewRules.allChipLabel(panel.language, panel.forum.forumTopics.count)
                    selected: panel.forum.forumCategory === "all"
                    onClicked: panel.chooseCategory("all")
                }

                Repeater {
                    model: panel.forum.forumCategories

                    ChoiceChip {
                        required property forumCategoryItem modelData

                        objectName: "forumCategory_" + modelData.id
                        colors: panel.colors
                        text: ForumViewRules.chipLabel(modelData, panel.language)
                        selected: panel.forum.forumCategory === modelData.id
                        onClicked: panel.chooseCategory(modelData.id)
                    }
                }
            }
        }

        Row {
            objectName: "forumNoticeRow"
            width: parent.width
            visible: panel.forum.forumNotice !== "" || panel.forum.forumBusy
            spacing: 8

            VeluntGlyph {
                icon: panel.forum.forumBusy ? "sync" : "info_outline"
                size: 20
                color: panel.colors.primary
            }

            Text {
                objectName: "forumNotice"
                width: parent.width - 28
                text: panel.forum.forumNotice !== "" ? panel.forum.forumNotice : panel.texts.forumSyncing
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha(panel.colors.text, 0.72)
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }

    Text {
        objectName: "forumEmpty"
        width: parent.width
        visible: panel.forum.forumTopics.count === 0
        text: panel.texts.forumEmpty
        wrapMode: Text.Wrap
        color: Qt.alpha(panel.colors.text, 0.64)
        font.pixelSize: 15
        font.weight: Font.Bold
    }

    Grid {
        id: cards

        objectName: "forumTopicCards"
        readonly property int columnCount: rules.gridColumns(width, 320, 2)
        readonly property real tileWidth: rules.gridTileWidth(width, columnCount)
        // The cards are equally tall, as the tallest needs.
        readonly property real tileHeight: {
            let tallest = 0
            for (let index = 0; index < cardRepeater.count; ++index) {
                const card = cardRepeater.itemAt(index)
                if (card)
                    tallest = Math.max(tallest, card.implicitHeight)
            }
            return tallest
        }

        width: parent.width
        visible: topics.count > 0
        columns: columnCount
        spacing: 12

        Repeater {
            id: cardRepeater

            model: LeadingRowsModel {
                id: topics

                sourceModel: panel.forum.forumTopics
                limit: panel.shownTopics
            }

            ForumTopicCard {
                required property forumTopicItem modelData

                objectName: "forumTopic_" + modelData.id
                width: cards.tileWidth
                height: cards.tileHeight
                topic: modelData
                colors: panel.colors
                cornerRadius: panel.cornerRadius
                texts: panel.texts
                feedback: panel.appState.appearance
                onOpened: topicSheet.openFor(modelData)
                onReacted: panel.forum.startReact(modelData)
                onFollowed: panel.forum.startFollow(modelData)
                onReported: panel.forum.startReport(modelData)
            }
        }
    }

    VeluntAdaptive {
        id: rules
    }

    CreateTopicSheet {
        id: createSheet

        objectName: "createTopicPopup"
        appState: panel.appState
    }

    TopicSheet {
        id: topicSheet

        objectName: "topicPopup"
        appState: panel.appState
    }
}
