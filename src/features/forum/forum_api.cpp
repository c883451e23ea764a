// The forum endpoints.
#include "features/forum/forum_api.h"

#include "services/json_decode.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// Form encoding of one query value: percent-encoded UTF-8 with "+" for a blank.
QString formEncoded(const QString &value)
{
    // A literal plus is already "%2B" before blanks become "+", so the two stay distinct: "a+b c"
    // gives "a%2Bb+c". The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

QString topicPath(const QString &topicId)
{
    return QStringLiteral("/forum/topics/") + VeluntApi::pathSegment(topicId);
}

QJsonObject topicTarget(const QString &topicId)
{
    // Common start of the report and reaction bodies; each caller adds its own key. The type is
    // fixed, so both address a topic and not a single reply.
    return { { QStringLiteral("target_type"), QStringLiteral("topic") },
        { QStringLiteral("target_id"), topicId } };
}

} // namespace

QCoro::Task<QList<VeluntForumCategory>> ForumApi::forumCategories()
{
    co_return VeluntJson::decodeList<VeluntForumCategory>(
        co_await m_api.getList(QStringLiteral("/forum/categories")));
}

QCoro::Task<QList<VeluntForumTopic>> ForumApi::forumTopics(
    const QString &category, const QString &query)
{
    // Both parameters are references, so they are read completely while the path is built, before
    // the first suspension; the caller's strings may be gone after it. Category "general" with
    // query "c++ tips" gives "/forum/topics?category=general&q=c%2B%2B+tips".
    QStringList filters;
    if (!category.isEmpty())
        filters.append(QStringLiteral("category=") + formEncoded(category));
    if (!query.isEmpty())
        filters.append(QStringLiteral("q=") + formEncoded(query));
    QString path = QStringLiteral("/forum/topics");
    if (!filters.isEmpty())
        path += QLatin1Char('?') + filters.join(QLatin1Char('&'));
    co_return VeluntJson::decodeList<VeluntForumTopic>(co_await m_api.getList(path));
}

QCoro::Task<QList<VeluntForumPost>> ForumApi::forumPosts(QString topicId)
{
    co_return VeluntJson::decodeList<VeluntForumPost>(
        co_await m_api.getList(topicPath(topicId) + QStringLiteral("/posts")));
}

QCoro::Task<VeluntForumTopic> ForumApi::createForumTopic(
    QString body, QString category, QString language, QStringList tags, QString title)
{
    // Every key is sent even when its value is empty; no tags become an empty array. The result is
    // decoded from the service's answer, not from these arguments.
    const QJsonObject request { { QStringLiteral("title"), title },
        { QStringLiteral("body"), body }, { QStringLiteral("category"), category },
        { QStringLiteral("language"), language },
        { QStringLiteral("tags"), QJsonArray::fromStringList(tags) } };
    co_return VeluntForumTopic::fromJson(
        co_await m_api.postJson(QStringLiteral("/forum/topics"), request));
}

QCoro::Task<VeluntForumPost> ForumApi::createForumPost(
    QString body, QString language, QString topicId)
{
    // The topic is named by the path alone, and the body carries no id of a post being replied to.
    const QJsonObject request { { QStringLiteral("body"), body },
        { QStringLiteral("language"), language } };
    co_return VeluntForumPost::fromJson(
        co_await m_api.postJson(topicPath(topicId) + QStringLiteral("/posts"), request));
}

QCoro::Task<qint64> ForumApi::reportForum(QString topicId)
{
    QJsonObject request = topicTarget(topicId);
    // The reason is a fixed text, so the caller has no say in it.
    request.insert(QStringLiteral("reason"), QStringLiteral("Reported from Velunt client"));
    co_return VeluntJson::integer(
        co_await m_api.postJson(QStringLiteral("/forum/reports"), request),
        QStringLiteral("report_count"));
}

QCoro::Task<ForumReactionCounts> ForumApi::reactForum(QString topicId)
{
    QJsonObject request = topicTarget(topicId);
    request.insert(QStringLiteral("reaction"), QStringLiteral("useful"));
    const QJsonObject answer = co_await m_api.postJson(QStringLiteral("/forum/reactions"), request);
    // A missing key reaches integerMap as an undefined QJsonValue. The counts come from the
    // service, so a caller replaces its own with them instead of adding one.
    co_return VeluntJson::integerMap(answer.value(QStringLiteral("reaction_counts")));
}

QCoro::Task<qint64> ForumApi::setForumSubscription(QString topicId)
{
    // There is no unfollow: the client only ever follows.
    const QJsonObject request { { QStringLiteral("subscribed"), true } };
    const QString path = topicPath(topicId) + QStringLiteral("/subscribe");
    const QJsonObject answer = co_await m_api.postJson(path, request);
    // The total is the service's figure after the request, not one worked out here.
    co_return VeluntJson::integer(answer, QStringLiteral("subscription_count"));
}
