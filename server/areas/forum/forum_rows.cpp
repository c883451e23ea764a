/*
 * Maps a topic row or a post row to a JSON object, giving each member the name of its column. The
 * RowJson helper used for a column follows its type in the forum schema, where lists and objects
 * are stored as text and flags as integers. Neither function queries the database or checks the
 * viewer, so the caller's SELECT must supply the columns and apply visibleTo.
 */
#include "areas/forum/forum_rows.h"

#include <QJsonDocument>

namespace ForumRows {

// moderation_status goes out with the rest because visibleTo also gives authors their own topics
// that are not 'ready'.
QJsonObject topicJson(const QSqlRecord &row)
{
    using namespace RowJson;
    // tags and reaction_counts are JSON text in the table ('[]' and '{}' by default), so they go
    // through array and object rather than text.
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("category"), text(row, "category") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("body"), text(row, "body") },
        { QStringLiteral("tags"), array(row, "tags") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("status"), text(row, "status") },
        { QStringLiteral("moderation_status"), text(row, "moderation_status") },
        { QStringLiteral("reaction_counts"), object(row, "reaction_counts") },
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

// reply_to_post_id is nullable in the schema, hence textOrNull here, while topic_id and author_id
// are NOT NULL.
QJsonObject postJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("topic_id"), text(row, "topic_id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("reply_to_post_id"), textOrNull(row, "reply_to_post_id") },
        { QStringLiteral("body"), text(row, "body") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("status"), text(row, "status") },
        { QStringLiteral("reactions"), object(row, "reactions") },
        { QStringLiteral("report_count"), integer(row, "report_count") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

} // namespace ForumRows
