#include "areas/chats/chat_delivery.h"

#include "areas/chats/message_preview.h"
#include "areas/notifications/notifications.h"
#include "areas/server_context.h"
#include "realtime/event_outbox.h"
#include "storage/database.h"

#include <QSet>

namespace {

QString userKey(const QString &userId)
{
    return QStringLiteral("user:") + userId;
}

void announceChatSummary(ServerContext &context, const QString &chatId, const QString &userId)
{
    const QJsonObject summary = context.chats.summaryFor(chatId, userId);
    context.events.announce(userKey(userId),
        {
            { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
            { QStringLiteral("chat_id"), chatId },
            { QStringLiteral("last_message_preview"),
                summary.value(QStringLiteral("last_message_preview")) },
            { QStringLiteral("unread_count"), summary.value(QStringLiteral("unread_count")) },
        });
}

void announceNotificationSummary(ServerContext &context, const QString &userId)
{
    context.events.announce(userKey(userId),
        {
            { QStringLiteral("type"), QStringLiteral("notifications.summary.updated") },
            { QStringLiteral("unread_count"), context.notifications.unreadCount(userId) },
        });
}

void announceMessage(ServerContext &context, const QJsonObject &message)
{
    const QString chatId = message.value(QStringLiteral("chat_id")).toString();
    context.events.announce(QStringLiteral("chat:") + chatId,
        {
            { QStringLiteral("type"), QStringLiteral("chat.message.created") },
            { QStringLiteral("chat_id"), chatId },
            { QStringLiteral("message_id"), message.value(QStringLiteral("id")) },
        });
    for (const QString &memberId : context.chats.memberIds(chatId))
        announceChatSummary(context, chatId, memberId);
}

// Stores one message with its read mark and notifications; adds to `changed`
// the users whose notification count moved.
QJsonObject store(ServerContext &context, const OutgoingMessage &outgoing, QSet<QString> &changed)
{
    const QJsonObject record
        = context.chats.addMessage(outgoing.chatId, outgoing.senderId, outgoing.draft);
    context.chats.markRead(outgoing.chatId, outgoing.senderId);
    if (context.notifications.markChatRead(outgoing.senderId, outgoing.chatId) > 0)
        changed.insert(outgoing.senderId);
    const QString body = messagePreview(outgoing.draft.plainText, outgoing.draft.richRanges);
    const QString messageId = record.value(QStringLiteral("id")).toString();
    for (const QString &memberId : context.chats.memberIds(outgoing.chatId)) {
        if (memberId == outgoing.senderId)
            continue;
        context.notifications.addChatMessage(memberId, outgoing.chatId, messageId,
            context.chats.titleFor(outgoing.chatId, memberId), body);
        changed.insert(memberId);
    }
    return record;
}

} // namespace

// The announcements are written with the change and go out once it is
// committed (in commit order), so a listener that reloads finds what it was
// told of, and the last summary it gets is the newest.
QJsonArray deliverMessages(ServerContext &context, const QList<OutgoingMessage> &messages)
{
    QJsonArray stored;
    QSet<QString> changed;
    Transaction transaction(context.database);
    for (const OutgoingMessage &outgoing : messages)
        stored.append(store(context, outgoing, changed));
    for (const QJsonValue &message : std::as_const(stored))
        announceMessage(context, message.toObject());
    for (const QString &userId : std::as_const(changed))
        announceNotificationSummary(context, userId);
    transaction.commit();
    return stored;
}

void markChatRead(ServerContext &context, const QString &chatId, const QString &userId)
{
    Transaction transaction(context.database);
    const bool markMoved = context.chats.markRead(chatId, userId);
    const qint64 notificationsRead = context.notifications.markChatRead(userId, chatId);
    // A read mark that changed nothing announces nothing: a client that marks
    // read on every summary would otherwise never rest.
    if (markMoved)
        announceChatSummary(context, chatId, userId);
    if (notificationsRead > 0)
        announceNotificationSummary(context, userId);
    transaction.commit();
}
