#pragma once

#include "core/record_list_model.h"
#include "features/chats/chat_records.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The layout and input decisions of the chat screens, kept out of QML so they
// can be tested without a window.
class ChatViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The row of the open chat: the selection, moved back to the last chat when
    // the list shrank under it; -1 when there are no chats.
    Q_INVOKABLE static int openRow(int selected, int count);
    // The chat list stands beside the room from 860 of available width, else above it.
    Q_INVOKABLE static bool listBesideRoom(double availableWidth);
    // The list's fixed width beside the room, or its fixed height above it.
    Q_INVOKABLE static double listExtent(double availableWidth, bool phone);
    // The list runs top to bottom when its area is at least 840 × 560 and the
    // window is wider than 760; otherwise it is a strip of cards.
    Q_INVOKABLE static bool listVertical(double areaWidth, double areaHeight, double windowWidth);
    // A card of the horizontal strip; a vertical list's cards take its width.
    Q_INVOKABLE static double stripCardWidth(bool phone) { return phone ? 196 : 220; }
    // The widest a bubble may grow in a window of that width.
    Q_INVOKABLE static double bubbleMaxWidth(double windowWidth, bool phone);
    // The room's corner: a little tighter than the cards around it, never below 18.
    Q_INVOKABLE static double roomRadius(double cornerRadius);
    // Room a floating bottom navigation bar claims below the page (the bar's
    // 56 high items, 8 padding above and below, and its 14 margin).
    Q_INVOKABLE static double bottomBarClearance(const QString &placement);

    // What a chat card and a forward row say under the title: the chat's
    // preview (the server's, or its newest stored message's), else its newest
    // stored message with spoilers hidden, else emptyText. Messages not sent
    // do not count. Views pass the row's chat, so the text follows the row.
    Q_INVOKABLE static QString chatPreview(const DemoChat &chat, const QString &emptyText);
    // The chosen chat ids in the order of the list; ids no longer listed are dropped.
    Q_INVOKABLE static QStringList inListOrder(
        RecordListModelBase *chats, const QStringList &chosen);

    // What Return or Enter does in the composer: "send", "newline", or "" for
    // any other key. Ctrl+Enter always sends; plain Enter sends in "classic"
    // mode and breaks the line in "word" mode; Shift+Enter breaks the line.
    Q_INVOKABLE static QString enterAction(const QString &inputMode, int key, int modifiers);
    Q_INVOKABLE static int composerMaxLines(const QString &inputMode);
    // The hint's localization key for the input mode.
    Q_INVOKABLE static QString composerHintKey(const QString &inputMode);
};
