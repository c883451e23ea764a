#pragma once

#include "engine/http_util.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// A message as its sender composed it, already checked by the route.
struct MessageDraft
{
    QString plainText;
    QJsonArray blocks;
    QJsonArray richRanges;
    QJsonArray attachments;
    std::optional<QString> replyToMessageId;
    std::optional<QString> forwardedFromMessageId;
};

// Chats, their members and their messages. Every method is one statement or a
// few that the caller groups in its own Transaction; none opens one itself.
//
// A member's unread count is the number of messages from others after the
// member's read mark; joining sets the mark at the newest message, so history
// from before counts as read.
class Chats
{
public:
    static constexpr qsizetype maxTitleLength = 80;
    static constexpr qsizetype maxTextLength = 10000;
    static constexpr qsizetype previewLength = 120;
    static constexpr int messageListLimit = 10000;
    // A message list goes out in pages of about this many stored bytes (at least
    // one message each), one page in memory at a time.
    static constexpr qint64 messagePageBytes = 256 * 1024;
    static constexpr int messagePageRows = 200;

    explicit Chats(Database &database);

    // kind "group" or "direct"; a seed key names a chat the server itself keeps
    // (the community chat, the direct chats with the demo account).
    QString create(const QString &kind, const QString &title,
        const std::optional<QString> &seedKey = std::nullopt);
    std::optional<QString> findBySeedKey(const QString &seedKey) const;

    // Adds the user unless already a member; true when added.
    bool join(const QString &chatId, const QString &userId);
    bool isMember(const QString &chatId, const QString &userId) const;
    // 404 "chat_not_found" unless the user is a member, so outsiders cannot tell
    // a chat that exists from one that does not.
    void requireMember(const QString &chatId, const QString &userId) const;
    QStringList memberIds(const QString &chatId) const;

    // The chat as one member sees it: {"id", "kind", "title", "unread_count",
    // "last_message_preview", "last_message_at", "last_read_message_id", "muted"}.
    QJsonObject summaryFor(const QString &chatId, const QString &userId) const;
    // The member's chats, newest activity first.
    QJsonArray listFor(const QString &userId) const;
    // A direct chat is titled with the other member's display name.
    QString titleFor(const QString &chatId, const QString &userId) const;
    qint64 unreadCount(const QString &chatId, const QString &userId) const;

    // The newest messageListLimit messages of the chat, oldest first, a page at
    // a time: the list is the one the chat had when this was called, so a message
    // that arrives meanwhile is not in it.
    ListPages messagePages(const QString &chatId) const;
    std::optional<QJsonObject> message(const QString &messageId) const;
    // Stores the message as the chat's newest and returns its record.
    QJsonObject addMessage(
        const QString &chatId, const QString &senderId, const MessageDraft &draft);
    // Moves the member's read mark to the chat's newest message; false when it
    // stood there already.
    bool markRead(const QString &chatId, const QString &userId);

private:
    QJsonObject summaryJson(const QSqlRecord &row, const QString &userId) const;

    Database &m_database;
};
