/*
 * Stores chats, members and messages in the database and turns their rows into JSON. The order of
 * everything rests on the message number seq: a membership keeps the seq it has read up to, unread
 * messages are those of others above it, and a chat's activity is the seq that sorts the chat
 * list. Most methods trust the caller to have checked membership through isMember or
 * requireMember. They open no transactions, so a caller that needs several writes to hold
 * together, as deliverMessages does, must open one around them.
 */
#include "areas/chats/chats.h"

#include "areas/chats/message_preview.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonDocument>

namespace {

// Every chat of one member with its unread count and newest message; %1 takes
// an extra condition.
const QString summarySql = QStringLiteral(
    "SELECT c.id, c.kind, c.title, m.last_read_message_id,"
    " (SELECT COUNT(*) FROM messages x WHERE x.chat_id = c.id AND x.seq > m.last_read_seq"
    "  AND x.sender_id <> m.user_id) AS unread_count,"
    " l.plain_text AS last_text, l.rich_ranges AS last_ranges, l.created_at AS last_at"
    " FROM chat_members m JOIN chats c ON c.id = m.chat_id"
    " LEFT JOIN messages l ON l.seq = (SELECT MAX(seq) FROM messages WHERE chat_id = c.id)"
    " WHERE m.user_id = ? %1 ORDER BY c.activity DESC, c.rowid DESC");

// The order matters to addMessage, which binds its ten values by position; messageJson reads by
// name. A new column needs a change in all three places.
const QString messageColumns
    = QStringLiteral("id, chat_id, sender_id, plain_text, blocks, rich_ranges, attachments,"
                     " reply_to_message_id, forwarded_from_message_id, created_at");

// An absent value becomes a typed null, which is bound as SQL NULL.
QVariant nullableText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

// Keeps NULL apart from empty text, which toString() alone would merge; the key stays in the JSON
// with a null value.
QJsonValue textOrNull(const QVariant &value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// NULL or unreadable text gives an empty array, as fromJson then returns a null document.
// summaryJson needs this for a chat without messages, whose last_ranges is NULL.
QJsonArray storedArray(const QVariant &value)
{
    return QJsonDocument::fromJson(value.toString().toUtf8()).array();
}

// Columns are found by name, so the row may carry others as well, like the seq and stored_bytes
// that messagePages selects in front.
QJsonObject messageJson(const QSqlRecord &row)
{
    const auto column = [&row](const char *name) { return row.value(QLatin1String(name)); };
    return {
        { QStringLiteral("id"), column("id").toString() },
        { QStringLiteral("chat_id"), column("chat_id").toString() },
        { QStringLiteral("sender_id"), column("sender_id").toString() },
        { QStringLiteral("plain_text"), column("plain_text").toString() },
        { QStringLiteral("blocks"), storedArray(column("blocks")) },
        { QStringLiteral("rich_ranges"), storedArray(column("rich_ranges")) },
        { QStringLiteral("attachments"), storedArray(column("attachments")) },
        { QStringLiteral("reply_to_message_id"), textOrNull(column("reply_to_message_id")) },
        { QStringLiteral("forwarded_from_message_id"),
            textOrNull(column("forwarded_from_message_id")) },
        { QStringLiteral("created_at"), isoTime(column("created_at").toLongLong()) },
    };
}

} // namespace

Chats::Chats(Database &database)
    : m_database(database)
{ }

// A new chat starts with the highest seq of all chats as its activity, so it is listed on top
// although it has no message. If the newest message anywhere is 41, the chat gets 41, ties with
// that message's chat and wins by its higher rowid; message 42 then lifts its own chat above both.
QString Chats::create(
    const QString &kind, const QString &title, const std::optional<QString> &seedKey)
{
    const QString id = Secrets::newId();
    // Qt binds a null QString as SQL NULL, so a null title is replaced by a text that is not null.
    m_database.exec(
        QStringLiteral("INSERT INTO chats (id, kind, title, seed_key, activity, created_at)"
                       " VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) FROM messages), ?)"),
        { id, kind, title.isNull() ? QStringLiteral("") : title, nullableText(seedKey),
            nowSeconds() });
    return id;
}

// Finds a chat by the key given to create. Chats made without one hold NULL there, which no
// comparison with = matches.
std::optional<QString> Chats::findBySeedKey(const QString &seedKey) const
{
    const std::optional<QSqlRecord> row
        = m_database.first(QStringLiteral("SELECT id FROM chats WHERE seed_key = ?"), { seedKey });
    if (!row)
        return std::nullopt;
    return row->value(0).toString();
}

// A new member starts with everything already in the chat read. If its newest message is 14, the
// mark is 14 and message 15 from someone else is the first unread one; in an empty chat the mark
// is 0 with a NULL message id.
bool Chats::join(const QString &chatId, const QString &userId)
{
    const QSqlQuery insert = m_database.exec(
        QStringLiteral("INSERT OR IGNORE INTO chat_members"
                       " (chat_id, user_id, last_read_seq, last_read_message_id, joined_at)"
                       " VALUES (?, ?, (SELECT COALESCE(MAX(seq), 0) FROM messages"
                       "  WHERE chat_id = ?), (SELECT id FROM messages WHERE chat_id = ?"
                       "  ORDER BY seq DESC LIMIT 1), ?)"),
        { chatId, userId, chatId, chatId, nowSeconds() });
    // False means the user was a member already; the ignored insert leaves their old read mark
    // untouched.
    return insert.numRowsAffected() == 1;
}

bool Chats::isMember(const QString &chatId, const QString &userId) const
{
    return m_database.scalar(
               QStringLiteral(
                   "SELECT COUNT(*) FROM chat_members WHERE chat_id = ? AND user_id = ?"),
               { chatId, userId })
        > 0;
}

// An unknown chat and one the user is not in both lack a membership row, so they get the same 404.
void Chats::requireMember(const QString &chatId, const QString &userId) const
{
    if (!isMember(chatId, userId))
        throw ApiError(404, QStringLiteral("chat_not_found"));
}

QStringList Chats::memberIds(const QString &chatId) const
{
    // Members added by one request often share the same second in joined_at; rowid then keeps them
    // in the order they were added.
    QSqlQuery query = m_database.exec(
        QStringLiteral(
            "SELECT user_id FROM chat_members WHERE chat_id = ? ORDER BY joined_at, rowid"),
        { chatId });
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

QJsonObject Chats::summaryFor(const QString &chatId, const QString &userId) const
{
    const std::optional<QSqlRecord> row
        = m_database.first(summarySql.arg(QStringLiteral("AND c.id = ?")), { userId, chatId });
    // summarySql starts from the user's membership, so a chat they are not in yields no row, just
    // like an unknown one.
    if (!row)
        throw ApiError(404, QStringLiteral("chat_not_found"));
    return summaryJson(*row, userId);
}

QJsonArray Chats::listFor(const QString &userId) const
{
    QSqlQuery query = m_database.exec(summarySql.arg(QString()), { userId });
    // All rows are copied and the query is finished before any JSON is built, because summaryJson
    // runs further queries for direct chats through titleFor. Building inside the loop would nest
    // those in the open query.
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.finish();
    QJsonArray list;
    for (const QSqlRecord &row : rows)
        list.append(summaryJson(row, userId));
    return list;
}

QJsonObject Chats::summaryJson(const QSqlRecord &row, const QString &userId) const
{
    const QString id = row.value(QStringLiteral("id")).toString();
    const QString kind = row.value(QStringLiteral("kind")).toString();
    // NULL when the chat has no message. It is tested before the conversion, since toLongLong()
    // would make it 0 and the chat would show a date in 1970.
    const QVariant lastAt = row.value(QStringLiteral("last_at"));
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("kind"), kind },
        { QStringLiteral("title"),
            kind == QLatin1String("direct") ? titleFor(id, userId)
                                            : row.value(QStringLiteral("title")).toString() },
        { QStringLiteral("unread_count"), row.value(QStringLiteral("unread_count")).toLongLong() },
        { QStringLiteral("last_message_preview"),
            messagePreview(row.value(QStringLiteral("last_text")).toString(),
                storedArray(row.value(QStringLiteral("last_ranges")))) },
        { QStringLiteral("last_message_at"),
            lastAt.isNull() ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(isoTime(lastAt.toLongLong())) },
        { QStringLiteral("last_read_message_id"),
            textOrNull(row.value(QStringLiteral("last_read_message_id"))) },
        { QStringLiteral("muted"), false },
    };
}

// Group titles come from the chat and are the same for everyone; a direct chat is named after the
// other member, so its title depends on who asks. An unknown chat gives a null string.
QString Chats::titleFor(const QString &chatId, const QString &userId) const
{
    const std::optional<QSqlRecord> chat = m_database.first(
        QStringLiteral("SELECT kind, title FROM chats WHERE id = ?"), { chatId });
    if (!chat)
        return {};
    if (chat->value(0).toString() != QLatin1String("direct"))
        return chat->value(1).toString();
    // The name is the first of username, first name and the email up to its @ that is not NULL:
    // with the @ in fifth place, the first four characters. Should there be several others, the
    // earliest to join is used; with none left, the title is "Chat".
    const std::optional<QSqlRecord> other = m_database.first(
        QStringLiteral(
            "SELECT COALESCE(u.username, u.first_name,"
            " substr(u.email, 1, instr(u.email, '@') - 1))"
            " FROM chat_members m JOIN users u ON u.id = m.user_id"
            " WHERE m.chat_id = ? AND m.user_id <> ? ORDER BY m.joined_at, m.rowid LIMIT 1"),
        { chatId, userId });
    return other ? other->value(0).toString() : QStringLiteral("Chat");
}

// Counts by the same rule as the subquery in summarySql; change both together or the two numbers
// drift apart. Someone who is not a member gets 0, because the join finds no row.
qint64 Chats::unreadCount(const QString &chatId, const QString &userId) const
{
    return m_database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM messages x JOIN chat_members m"
                       " ON m.chat_id = x.chat_id AND m.user_id = ?"
                       " WHERE x.chat_id = ? AND x.seq > m.last_read_seq AND x.sender_id <> ?"),
        { userId, chatId, userId });
}

// Fixes the range of the newest messageListLimit messages now and returns a function that reads it
// page by page, oldest first, until a page is empty. With messages 5, 8 and 9 and a limit of 2,
// the range is 8 to 9 and reading starts after 7. Messages that arrive meanwhile have a higher seq
// than the range's end and are left out.
ListPages Chats::messagePages(const QString &chatId) const
{
    const std::optional<QSqlRecord> range
        = m_database.first(QStringLiteral("SELECT MIN(seq), MAX(seq) FROM (SELECT seq FROM messages"
                                          " WHERE chat_id = ? ORDER BY seq DESC LIMIT ?)"),
            { chatId, messageListLimit });
    // MIN and MAX without GROUP BY always return one row, so range is not tested. In an empty chat
    // both are NULL and read as 0, giving -1 and 0; the query then finds nothing and the first
    // page is empty.
    qint64 after = range->value(0).toLongLong() - 1;
    const qint64 last = range->value(1).toLongLong();
    // The function keeps its position in its own copy of after, hence mutable. It holds the
    // database by reference and not this Chats object, so the database must outlive it.
    return [&database = m_database, chatId, after, last]() mutable {
        QJsonArray page;
        if (after >= last)
            return page;
        // length() counts characters in text but bytes in a blob, hence the casts: a two-byte
        // letter has to count as two.
        QSqlQuery query = database.exec(
            QStringLiteral("SELECT seq, length(CAST(plain_text AS BLOB)) + length(CAST(blocks AS"
                           " BLOB)) + length(CAST(rich_ranges AS BLOB)) + length(CAST(attachments"
                           " AS BLOB)) AS stored_bytes, %1 FROM messages WHERE chat_id = ?"
                           " AND seq > ? AND seq <= ? ORDER BY seq LIMIT ?")
                .arg(messageColumns),
            { chatId, after, last, messagePageRows });
        qint64 bytes = 0;
        // The size is tested before the next row is fetched, so a page overshoots by at most its
        // last message, and one huge message still gets through. With a limit of 100 bytes,
        // messages of 60, 60 and 10 give a page of the first two; after stops at the second, so
        // the next page begins with the third.
        while (bytes < messagePageBytes && query.next()) {
            page.append(messageJson(query.record()));
            after = query.value(0).toLongLong();
            bytes += query.value(1).toLongLong();
        }
        return page;
    };
}

// Does not ask who is reading: callers must compare chat_id or check membership themselves, as
// checkReplyTarget and forwardSource do.
std::optional<QJsonObject> Chats::message(const QString &messageId) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT %1 FROM messages WHERE id = ?").arg(messageColumns), { messageId });
    if (!row)
        return std::nullopt;
    return messageJson(*row);
}

QJsonObject Chats::addMessage(
    const QString &chatId, const QString &senderId, const MessageDraft &draft)
{
    const QString id = Secrets::newId();
    const QSqlQuery insert = m_database.exec(
        QStringLiteral("INSERT INTO messages (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(messageColumns),
        { id, chatId, senderId, draft.plainText, compactJson(draft.blocks),
            compactJson(draft.richRanges), compactJson(draft.attachments),
            nullableText(draft.replyToMessageId), nullableText(draft.forwardedFromMessageId),
            nowSeconds() });
    // lastInsertId() is the new row's number and is used as its seq, the same scale create starts
    // from, so the chat moves to the top of the list. The sender's read mark does not move here;
    // deliverMessages calls markRead for that.
    m_database.exec(QStringLiteral("UPDATE chats SET activity = ? WHERE id = ?"),
        { insert.lastInsertId(), chatId });
    // Reading the row back gives the same JSON that later reads return.
    return *message(id);
}

// Moves the mark to the newest message, and only forwards. With the mark at 7 and the newest
// message 9 it becomes 9 and the result is true; a second call finds 9 < 9 false, touches no row
// and returns false, which keeps markChatRead from announcing again. An empty chat compares 0 with
// 0 and changes nothing either.
bool Chats::markRead(const QString &chatId, const QString &userId)
{
    const QSqlQuery update = m_database.exec(
        QStringLiteral("UPDATE chat_members SET last_read_at = ?,"
                       " last_read_seq = COALESCE((SELECT MAX(seq) FROM messages"
                       "  WHERE chat_id = ?), 0),"
                       " last_read_message_id = (SELECT id FROM messages WHERE chat_id = ?"
                       "  ORDER BY seq DESC LIMIT 1)"
                       " WHERE chat_id = ? AND user_id = ? AND last_read_seq <"
                       "  COALESCE((SELECT MAX(seq) FROM messages WHERE chat_id = ?), 0)"),
        { nowSeconds(), chatId, chatId, chatId, userId, chatId });
    return update.numRowsAffected() > 0;
}
