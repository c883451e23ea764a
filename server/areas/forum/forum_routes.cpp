#include "areas/forum/forum_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"
#include "storage/records_json.h"

#include <QJsonArray>

namespace {

using Method = ApiRouter::Method;
using RowToJson = QJsonObject (*)(const QSqlRecord &);

QJsonArray listOf(
    const Database &database, const QString &sql, const QVariantList &values, RowToJson toJson)
{
    QSqlQuery query = database.exec(sql, values);
    QJsonArray list;
    while (query.next())
        list.append(toJson(query.record()));
    return list;
}

// The exchange is public: every signed-in user sees every post.
ApiReply exchangeFeed(ServerContext &context, const ApiRequest &)
{
    return listOf(context.database,
        QStringLiteral("SELECT * FROM exchange_posts ORDER BY created_at DESC, rowid DESC"), {},
        exchangePostJson);
}

ApiReply books(ServerContext &context, const ApiRequest &request)
{
    return listOf(context.database,
        QStringLiteral("SELECT * FROM books WHERE owner_id = ?"
                       " ORDER BY updated_at DESC, rowid DESC"),
        { request.user().userId }, bookJson);
}

ApiReply forumCategories(ServerContext &context, const ApiRequest &)
{
    return listOf(context.database,
        QStringLiteral("SELECT c.id, c.title, (SELECT COUNT(*) FROM forum_topics t"
                       " WHERE t.category = c.id) AS topic_count"
                       " FROM forum_categories c ORDER BY c.position, c.id"),
        {}, forumCategoryJson);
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

// Optional filters: "category" (an id; "all" means none) and "q", matched without
// regard to letter case in any script against title, body and tags.
ApiReply forumTopics(ServerContext &context, const ApiRequest &request)
{
    QString category = request.queryValue(QStringLiteral("category")).trimmed();
    if (category == QLatin1String("all"))
        category.clear();
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    const QJsonArray topics = listOf(context.database,
        QStringLiteral(
            "SELECT * FROM forum_topics WHERE ? = '' OR category = ?"
            " ORDER BY pinned DESC, COALESCE(last_post_at, created_at) DESC, rowid DESC"),
        { category, category }, forumTopicJson);
    if (query.isEmpty())
        return topics;
    QJsonArray matching;
    for (const QJsonValue &topic : topics) {
        if (topicMentions(topic.toObject(), query))
            matching.append(topic);
    }
    return matching;
}

} // namespace

void addContentRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/exchange"), Access::Authenticated,
        withContext(context, exchangeFeed));
    router.add(Method::Get, QStringLiteral("/api/books"), Access::Authenticated,
        withContext(context, books));
    router.add(Method::Get, QStringLiteral("/api/forum/categories"), Access::Authenticated,
        withContext(context, forumCategories));
    router.add(Method::Get, QStringLiteral("/api/forum/topics"), Access::Authenticated,
        withContext(context, forumTopics));
}
