// What users do with the topics they see: replies, reactions, follows, reports.
#include "areas/forum/forum.h"

#include "areas/forum/forum_rows.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonDocument>

namespace {

// Where a target's counters live: its table, and its column of reaction counts.
struct TargetTable
{
    QString table;
    QString reactionColumn;
};

// Any type other than "post" means the topics table, so the type must be checked before it gets
// here. The names end up in SQL text and come only from these literals, not from the request.
TargetTable tableOf(const ForumTarget &target)
{
    if (target.type == QLatin1String("post"))
        return { QStringLiteral("forum_posts"), QStringLiteral("reactions") };
    return { QStringLiteral("forum_topics"), QStringLiteral("reaction_counts") };
}

ApiError notFound(const char *code)
{
    return ApiError(404, QString::fromLatin1(code));
}

} // namespace

// A reply has no visibility of its own: the join applies the rule to its topic, so hiding a topic
// hides its replies, even from those who wrote them unless they are also the topic's author.
std::optional<QJsonObject> Forum::visiblePost(const QString &viewerId, const QString &postId) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT p.* FROM forum_posts p JOIN forum_topics t ON t.id = p.topic_id"
                       " WHERE p.id = ? AND ")
            + ForumRows::visibleTo,
        { postId, viewerId });
    if (!row)
        return std::nullopt;
    return ForumRows::postJson(*row);
}

void Forum::requireVisible(const QString &viewerId, const ForumTarget &target) const
{
    const bool seen = target.type == QLatin1String("post")
        ? visiblePost(viewerId, target.id).has_value()
        : topic(viewerId, target.id).has_value();
    // One code covers an unknown target and one the viewer may not see, so the answer does not
    // reveal which it was.
    if (!seen)
        throw notFound("target_not_found");
}

QJsonArray Forum::posts(const QString &viewerId, const QString &topicId) const
{
    // The query below selects by topic id alone, so this check is what keeps a held topic's
    // replies from other users.
    if (!topic(viewerId, topicId))
        throw notFound("topic_not_found");
    // Times are whole seconds, so replies may share one; rowid then keeps them in the order they
    // were stored.
    return RowJson::within(
        m_database.exec(QStringLiteral("SELECT * FROM forum_posts WHERE topic_id = ?"
                                       " ORDER BY created_at, rowid LIMIT ?"),
            { topicId, maxListedPosts }),
        ForumRows::postJson, maxListedPosts, maxListBytes);
}

QJsonObject Forum::addPost(const QString &authorId, const QString &topicId, const QString &body,
    const QString &language, const std::optional<QString> &replyToPostId) const
{
    // The checks, the new row and the topic's counters share one transaction, so post_count cannot
    // move without its reply.
    Transaction transaction(m_database);
    const std::optional<QJsonObject> topic = this->topic(authorId, topicId);
    if (!topic)
        throw notFound("topic_not_found");
    // Visibility is tested first: for a topic that is both hidden and locked the answer is 404,
    // which does not give away the lock.
    if (topic->value(QStringLiteral("locked")).toBool())
        throw ApiError(409, QStringLiteral("topic_locked"));
    // The quoted reply must belong to the same topic. A reply that exists under another topic is
    // refused just like an unknown id.
    if (replyToPostId
        && !m_database.first(
            QStringLiteral("SELECT 1 FROM forum_posts WHERE id = ? AND topic_id = ?"),
            { *replyToPostId, topicId }))
        throw ApiError(422, QStringLiteral("invalid_reply_to_post_id"));
    const QString id = Secrets::newId();
    const qint64 now = nowSeconds();
    // Without a quoted reply the empty QVariant is bound as NULL, not as an empty id.
    m_database.exec(QStringLiteral("INSERT INTO forum_posts (id, topic_id, author_id,"
                                   " reply_to_post_id, body, language, created_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { id, topicId, authorId, replyToPostId ? QVariant(*replyToPostId) : QVariant(), body,
            language, now });
    // Forum::topics sorts by last_post_at, so this moves the topic up the list. It takes the same
    // time as the reply's created_at.
    m_database.exec(QStringLiteral("UPDATE forum_topics SET post_count = post_count + 1,"
                                   " last_post_at = ? WHERE id = ?"),
        { now, topicId });
    // The author passed the visibility check in this transaction, so the new reply is certain to
    // be found.
    const QJsonObject post = *visiblePost(authorId, id);
    transaction.commit();
    return post;
}

QJsonObject Forum::react(
    const QString &userId, const ForumTarget &target, const QString &kind) const
{
    Transaction transaction(m_database);
    requireVisible(userId, target);
    const TargetTable where = tableOf(target);
    // Table and column names cannot be bound as parameters and are set into the text; the id is
    // bound. The row is dereferenced unchecked, so this may run only after requireVisible(). Text
    // that is not a JSON object reads as no counts.
    const auto counts = [&] {
        return QJsonDocument::fromJson(m_database
                                           .first(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                                      .arg(where.reactionColumn, where.table),
                                               { target.id })
                                           ->value(0)
                                           .toString()
                                           .toUtf8())
            .object();
    };
    // A reaction the user has already given is ignored and affects no rows, which is how a first
    // one is told from a repeat.
    const QSqlQuery added
        = m_database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_reactions (target_type,"
                                         " target_id, user_id, reaction, created_at)"
                                         " VALUES (?, ?, ?, ?, ?)"),
            { target.type, target.id, userId, kind, nowSeconds() });
    // Read within the transaction, so no other write comes between reading the counts and storing
    // them. From {"like": 2}, a new "like" stores 3 and a first "funny" adds that key with 1,
    // since a missing kind reads as 0. A repeat answers these counts unchanged.
    QJsonObject reactionCounts = counts();
    if (added.numRowsAffected() > 0) {
        // The stored counts are the truth, so counts a folder arrived with stay counted.
        reactionCounts.insert(kind, reactionCounts.value(kind).toInteger() + 1);
        m_database.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?")
                            .arg(where.table, where.reactionColumn),
            { QString::fromUtf8(QJsonDocument(reactionCounts).toJson(QJsonDocument::Compact)),
                target.id });
    }
    transaction.commit();
    return { { QStringLiteral("target_type"), target.type },
        { QStringLiteral("target_id"), target.id },
        { QStringLiteral("reaction_counts"), reactionCounts } };
}

QJsonObject Forum::subscribe(const QString &userId, const QString &topicId, bool subscribed) const
{
    Transaction transaction(m_database);
    if (!topic(userId, topicId))
        throw notFound("topic_not_found");
    // Both directions can be repeated: following twice or leaving a topic not followed affects no
    // rows.
    const QSqlQuery changed = subscribed
        ? m_database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_subscriptions"
                                         " (topic_id, user_id, created_at) VALUES (?, ?, ?)"),
            { topicId, userId, nowSeconds() })
        : m_database.exec(
            QStringLiteral("DELETE FROM forum_subscriptions WHERE topic_id = ? AND user_id = ?"),
            { topicId, userId });
    // The counter moves only when a subscription row did, so repeats do not shift it. MAX stops it
    // at 0 if the stored count is lower than the rows suggest: 0 - 1 stays 0.
    if (changed.numRowsAffected() > 0)
        m_database.exec(QStringLiteral("UPDATE forum_topics SET subscription_count"
                                       " = MAX(0, subscription_count + ?) WHERE id = ?"),
            { subscribed ? 1 : -1, topicId });
    // Read after the update and before the commit, so the answer includes this change.
    const qint64 count = m_database.scalar(
        QStringLiteral("SELECT subscription_count FROM forum_topics WHERE id = ?"), { topicId });
    transaction.commit();
    return { { QStringLiteral("topic_id"), topicId }, { QStringLiteral("subscribed"), subscribed },
        { QStringLiteral("subscription_count"), count } };
}

QJsonObject Forum::report(
    const QString &userId, const ForumTarget &target, const QString &reason) const
{
    Transaction transaction(m_database);
    requireVisible(userId, target);
    const TargetTable where = tableOf(target);
    // A second report by the same user on the same target is ignored, so the first reason stays
    // and the new one is not stored.
    const QSqlQuery added
        = m_database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_reports (target_type,"
                                         " target_id, user_id, reason, created_at)"
                                         " VALUES (?, ?, ?, ?, ?)"),
            { target.type, target.id, userId, reason, nowSeconds() });
    // The counter follows the inserted row; a repeated report just answers the present count.
    if (added.numRowsAffected() > 0)
        m_database.exec(QStringLiteral("UPDATE %1 SET report_count = report_count + 1 WHERE id = ?")
                            .arg(where.table),
            { target.id });
    const qint64 count = m_database.scalar(
        QStringLiteral("SELECT report_count FROM %1 WHERE id = ?").arg(where.table), { target.id });
    transaction.commit();
    return { { QStringLiteral("target_type"), target.type },
        { QStringLiteral("target_id"), target.id }, { QStringLiteral("report_count"), count } };
}
