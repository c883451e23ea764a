#include "areas/forum/forum.h"

#include "storage/database.h"
#include "storage/row_json.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

QJsonObject forumTopicJson(const QSqlRecord &row)
{
    using namespace RowJson;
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

// A category row with its "topic_count" column.
QJsonObject forumCategoryJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("title"), object(row, "title") },
        { QStringLiteral("topic_count"), integer(row, "topic_count") },
    };
}

bool topicMentions(const QJsonObject &topic, const QString &query)
{
    const auto has
        = [&query](const QString &text) { return text.contains(query, Qt::CaseInsensitive); };
    if (has(topic.value(QStringLiteral("title")).toString())
        || has(topic.value(QStringLiteral("body")).toString()))
        return true;
    const QJsonArray tags = topic.value(QStringLiteral("tags")).toArray();
    return std::any_of(
        tags.begin(), tags.end(), [&has](const QJsonValue &tag) { return has(tag.toString()); });
}

} // namespace

Forum::Forum(const Database &database)
    : m_database(database)
{ }

void Forum::addCategoryIfMissing(const QString &id, const QJsonObject &title, int position) const
{
    m_database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_categories (id, title, position)"
                                   " VALUES (?, ?, ?)"),
        { id, QString::fromUtf8(QJsonDocument(title).toJson(QJsonDocument::Compact)), position });
}

QJsonArray Forum::categories() const
{
    return RowJson::all(
        m_database.exec(QStringLiteral("SELECT c.id, c.title, (SELECT COUNT(*) FROM forum_topics t"
                                       " WHERE t.category = c.id) AS topic_count"
                                       " FROM forum_categories c ORDER BY c.position, c.id")),
        forumCategoryJson);
}

QJsonArray Forum::topics(const QString &category, const QString &query) const
{
    const QJsonArray topics = RowJson::all(
        m_database.exec(
            QStringLiteral("SELECT * FROM forum_topics WHERE ? = '' OR category = ?"
                           " ORDER BY pinned DESC, COALESCE(last_post_at, created_at) DESC,"
                           " rowid DESC"),
            { category, category }),
        forumTopicJson);
    if (query.isEmpty())
        return topics;
    QJsonArray matching;
    for (const QJsonValue &topic : topics) {
        if (topicMentions(topic.toObject(), query))
            matching.append(topic);
    }
    return matching;
}
