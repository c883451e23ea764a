/*
 * Turns database rows into the JSON objects the server answers with. Each public function lists
 * its fields by hand and reads them through small helpers, which settle how NULL, flags, times and
 * stored JSON look. A column the query left out reads like NULL and raises no error, so a query
 * must select every column named here. QJsonObject sorts its keys, so the order of the entries
 * does not matter.
 */
#include "storage/records_json.h"

#include "storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace {

// NULL becomes an empty string; textOrNull() keeps the two apart.
QString text(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// NULL becomes 0, so a counter that was never set reads as zero.
qint64 integer(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong();
}

// SQLite has no boolean type: 0 and NULL give false, any other integer true.
bool flag(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong() != 0;
}

QJsonValue textOrNull(const QSqlRecord &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

// Only NULL gives null; a stored 0 is a time, 1970-01-01T00:00:00Z.
QJsonValue timeOrNull(const QSqlRecord &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(isoTime(value.toLongLong()));
}

// Columns holding JSON text; a damaged value reads as empty rather than failing the list.
QJsonArray jsonArray(const QSqlRecord &row, const char *column)
{
    // The text ["a","b"] gives two entries; an object, broken text or NULL gives [].
    return QJsonDocument::fromJson(text(row, column).toUtf8()).array();
}

// Like jsonArray(), with {} for an array, broken text or NULL.
QJsonObject jsonObject(const QSqlRecord &row, const char *column)
{
    return QJsonDocument::fromJson(text(row, column).toUtf8()).object();
}

} // namespace

// preview_path can be null in the answer; the other text fields turn NULL into an empty string.
QJsonObject cloudFileJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("original_name"), text(row, "original_name") },
        { QStringLiteral("file_type"), text(row, "file_type") },
        { QStringLiteral("size_bytes"), integer(row, "size_bytes") },
        { QStringLiteral("content_language"), text(row, "content_language") },
        { QStringLiteral("preview_path"), textOrNull(row, "preview_path") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

// tags is stored as text and decoded here; read with text() it would reach the client as one
// quoted string.
QJsonObject exchangePostJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("asset_id"), text(row, "asset_id") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("description"), text(row, "description") },
        { QStringLiteral("file_type"), text(row, "file_type") },
        { QStringLiteral("views"), integer(row, "views") },
        { QStringLiteral("likes"), integer(row, "likes") },
        { QStringLiteral("dislikes"), integer(row, "dislikes") },
        { QStringLiteral("tags"), jsonArray(row, "tags") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

// reader_settings is an object even when the column is NULL, and offline_available is true or
// false, not 1 or 0.
QJsonObject bookJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("asset_id"), text(row, "asset_id") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("author"), text(row, "author") },
        { QStringLiteral("progress_percent"), integer(row, "progress_percent") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("last_position"), text(row, "last_position") },
        { QStringLiteral("reader_settings"), jsonObject(row, "reader_settings") },
        { QStringLiteral("offline_available"), flag(row, "offline_available") },
    };
}

// The counts are taken from the row, not computed here. A NULL count falls back to 0, while a NULL
// last_post_at stays null.
QJsonObject forumTopicJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("category"), text(row, "category") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("body"), text(row, "body") },
        { QStringLiteral("tags"), jsonArray(row, "tags") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("status"), text(row, "status") },
        { QStringLiteral("moderation_status"), text(row, "moderation_status") },
        { QStringLiteral("reaction_counts"), jsonObject(row, "reaction_counts") },
        { QStringLiteral("post_count"), integer(row, "post_count") },
        { QStringLiteral("subscription_count"), integer(row, "subscription_count") },
        { QStringLiteral("report_count"), integer(row, "report_count") },
        { QStringLiteral("view_count"), integer(row, "view_count") },
        { QStringLiteral("pinned"), flag(row, "pinned") },
        { QStringLiteral("locked"), flag(row, "locked") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
        { QStringLiteral("last_post_at"), timeOrNull(row, "last_post_at") },
    };
}

// title is an object here but plain text in the other records: a bare word in this column would
// read as {}. A query without topic_count would give 0, not an error.
QJsonObject forumCategoryJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("title"), jsonObject(row, "title") },
        { QStringLiteral("topic_count"), integer(row, "topic_count") },
    };
}
