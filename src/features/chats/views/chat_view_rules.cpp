/*
 * Turns sizes, input modes and key presses into layout and input answers for the chat screens. The
 * functions keep no state: what they return depends on their arguments and on the list they are
 * given. A missing list or a row outside it reads as an empty record, so callers need no check of
 * their own.
 */
#include "chat_view_rules.h"

#include "core/record_list_model.h"
#include "features/chats/chat_records.h"
#include "features/chats/rich_text.h"

#include <algorithm>

namespace {

// Every mode other than "word" behaves as the classic one.
bool classic(const QString &inputMode)
{
    return inputMode != QLatin1String("word");
}

DemoChat chatAt(RecordListModelBase *chats, int row)
{
    if (!chats || row < 0 || row >= chats->count())
        return {};
    return chats->get(row).value<DemoChat>();
}

} // namespace

int ChatViewRules::openRow(int selected, int count)
{
    if (count <= 0)
        return -1;
    // With 3 chats, a selection of 5 gives row 2 and a selection of -1 gives row 0. The empty list
    // has to return earlier, since clamp needs an upper bound no lower than 0.
    return std::clamp(selected, 0, count - 1);
}

bool ChatViewRules::listBesideRoom(double availableWidth)
{
    return availableWidth >= 860;
}

double ChatViewRules::listExtent(double availableWidth, bool phone)
{
    if (listBesideRoom(availableWidth))
        return availableWidth >= 1180 ? 340 : 300;
    return phone ? 104 : 118;
}

bool ChatViewRules::listVertical(double areaWidth, double areaHeight, double windowWidth)
{
    return areaWidth >= 840 && areaHeight >= 560 && windowWidth > 760;
}

double ChatViewRules::bubbleMaxWidth(double windowWidth, bool phone)
{
    // A 1000 wide desktop window gives 580, cut to 560; a 400 wide phone window gives 328.
    return std::min(560.0, windowWidth * (phone ? 0.82 : 0.58));
}

double ChatViewRules::roomRadius(double cornerRadius)
{
    // A corner of 30 gives 22; a corner of 20 would give 12 and is raised to 18.
    return std::max(cornerRadius - 8, 18.0);
}

double ChatViewRules::bottomBarClearance(const QString &placement)
{
    const bool bottom = placement == QLatin1String("bottom") || placement == QLatin1String("split");
    // 86 for "bottom" and "split", 0 for other placements.
    return bottom ? 56 + 2 * 8 + 14 : 0;
}

QString ChatViewRules::chatPreview(const DemoChat &chat, const QString &emptyText)
{
    if (!chat.lastMessagePreview.isEmpty())
        return chat.lastMessagePreview;
    const QString stored = lastStoredPreview(chat.messages);
    return stored.isEmpty() ? emptyText : stored;
}

QStringList ChatViewRules::inListOrder(RecordListModelBase *chats, const QStringList &chosen)
{
    QStringList ordered;
    // Walking the rows rather than the chosen ids is what gives list order and drops ids without a
    // row. A null list ends the loop at once.
    for (int row = 0; chats && row < chats->count(); ++row) {
        const QString id = chatAt(chats, row).id;
        if (chosen.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    return ordered;
}

QString ChatViewRules::enterAction(const QString &inputMode, int key, int modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return {};
    const auto pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    // Ctrl is tested before Shift, so Ctrl+Shift+Enter sends.
    if (pressed & Qt::ControlModifier)
        return QStringLiteral("send");
    if (pressed & Qt::ShiftModifier)
        return QStringLiteral("newline");
    return classic(inputMode) ? QStringLiteral("send") : QStringLiteral("newline");
}

int ChatViewRules::composerMaxLines(const QString &inputMode)
{
    return classic(inputMode) ? 2 : 5;
}

QString ChatViewRules::composerHintKey(const QString &inputMode)
{
    return classic(inputMode) ? QStringLiteral("classicMode") : QStringLiteral("wordMode");
}
