/*
 * Stores chat notifications and reads them back as JSON for one user at a time. A row starts
 * unread, with read_at null, and markChatRead later fills in the time; the unread count and the
 * unread filter both rest on that null. Each query is bound to a user id, and the summary and the
 * list share one column list and one row conversion, so a notification looks the same in both.
 */
#include "areas/notifications/notifications.h"

#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonDocument>

namespace {

// notificationJson looks these columns up by name, so a member added there needs its column here
// as well.
const QString columns = QStringLiteral("id, kind, title, body, payload, read_at, created_at");

QJsonObject notificationJson(const QSqlRecord &row)
{
    // Null has to be tested before the conversion: toLongLong would turn it into 0, and an unread
    // notification would seem to have been read at a real time.
    const QVariant readAt = row.value(QStringLiteral("read_at"));
    return {
        { QStringLiteral("id"), row.value(QStringLiteral("id")).toString() },
        { QStringLiteral("kind"), row.value(QStringLiteral("kind")).toString() },
        { QStringLiteral("title"), row.value(QStringLiteral("title")).toString() },
        { QStringLiteral("body"), row.value(QStringLiteral("body")).toString() },
        { QStringLiteral("read_at"),
            readAt.isNull() ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(isoTime(readAt.toLongLong())) },
        { QStringLiteral("created_at"),
            isoTime(row.value(QStringLiteral("created_at")).toLongLong()) },
        { QStringLiteral("payload"),
            QJsonDocument::fromJson(row.value(QStringLiteral("payload")).toString().toUtf8())
                .object() },
    };
}

} // namespace

Notifications::Notifications(Database &database)
    : m_database(database)
{ }

void Notifications::addChatMessage(const QString &userId, const QString &chatId,
    const QString &messageId, const QString &title, const QString &body)
{
    const QJsonObject payload { { QStringLiteral("chat_id"), chatId },
        { QStringLiteral("message_id"), messageId } };
    // The chat id is stored twice: in the payload for the client, and in its own column so that
    // markChatRead can match it in SQL. read_at is left out and so starts as null.
    m_database.exec(QStringLiteral("INSERT INTO notifications"
                                   " (id, user_id, kind, title, body, payload, chat_id, created_at)"
                                   " VALUES (?, ?, 'chat.message', ?, ?, ?, ?, ?)"),
        { Secrets::newId(), userId, title, body,
            QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), chatId,
            nowSeconds() });
}

qint64 Notifications::markChatRead(const QString &userId, const QString &chatId)
{
    // The read_at IS NULL condition keeps the time of the first reading and limits the count to
    // rows that change now. With three unread messages the first call returns 3 and a repeated
    // call 0.
    const QSqlQuery update = m_database.exec(
        QStringLiteral("UPDATE notifications SET read_at = ? WHERE user_id = ? AND chat_id = ?"
                       " AND kind = 'chat.message' AND read_at IS NULL"),
        { nowSeconds(), userId, chatId });
    return update.numRowsAffected();
}

qint64 Notifications::unreadCount(const QString &userId) const
{
    return m_database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL"),
        { userId });
}

QJsonObject Notifications::summary(const QString &userId) const
{
    // created_at is in whole seconds, so two messages can share a time; the higher rowid, normally
    // the later insert, then comes first.
    const std::optional<QSqlRecord> latest
        = m_database.first(QStringLiteral("SELECT %1 FROM notifications WHERE user_id = ?"
                                          " ORDER BY created_at DESC, rowid DESC LIMIT 1")
                               .arg(columns),
            { userId });
    return {
        { QStringLiteral("unread_count"), unreadCount(userId) },
        { QStringLiteral("latest"),
            latest ? QJsonValue(notificationJson(*latest)) : QJsonValue(QJsonValue::Null) },
    };
}

QJsonArray Notifications::list(const QString &userId, bool unreadOnly, int limit) const
{
    // Only fixed text is put in through arg; the user's id and the limit are bound. SQLite takes a
    // negative LIMIT as no limit at all, so callers must pass a checked value, as listLimit does.
    QSqlQuery query = m_database.exec(
        QStringLiteral("SELECT %1 FROM notifications WHERE user_id = ? %2"
                       " ORDER BY created_at DESC, rowid DESC LIMIT ?")
            .arg(columns, unreadOnly ? QStringLiteral("AND read_at IS NULL") : QString()),
        { userId, limit });
    QJsonArray list;
    while (query.next())
        list.append(notificationJson(query.record()));
    return list;
}
