#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// A new topic as its author wrote it; the title and body are kept as sent.
struct ForumTopicDraft
{
    QString title;
    QString body;
    QString category;
    QString language;
    QStringList tags;
};

// What an administrator changes of a topic; members left out stay.
struct ForumTopicChange
{
    std::optional<QString> moderationStatus;
    std::optional<bool> locked;
    std::optional<bool> pinned;
};

// A topic or a reply, as reactions and reports name them.
struct ForumTarget
{
    QString type; // "topic" or "post"
    QString id;
};

// The community forum: categories, topics with their replies, reactions,
// follows and reports. A topic whose moderation status is not "ready" is seen
// by its author only; to everyone else it, its replies and everything aimed
// at them do not exist (404). Refusals are thrown as ApiError.
class Forum
{
public:
    static constexpr qsizetype maxTitleLength = 200;
    static constexpr qsizetype maxBodyLength = 20000;
    static constexpr qsizetype maxTags = 8;
    static constexpr qsizetype maxTagLength = 40;
    static constexpr qsizetype maxReplyLength = 10000;
    static constexpr qsizetype maxReasonLength = 500;
    static constexpr qsizetype maxQueryLength = 200;
    // Every list answer stops at this many rows or bytes of JSON, whichever
    // comes first; the rows left out are the last in the list's order.
    static constexpr qsizetype maxListedTopics = 2000;
    static constexpr qsizetype maxListedPosts = 1000;
    static constexpr qsizetype maxListBytes = 4 * 1024 * 1024;

    explicit Forum(const Database &database);

    // The kinds of reaction a user may give, each at most once per target.
    static const QStringList &reactionKinds();
    static const QStringList &moderationStatuses();

    // Adds the category unless one with its id exists, which stays as it is.
    // title: the category's name per language code.
    void addCategoryIfMissing(const QString &id, const QJsonObject &title, int position) const;
    bool hasCategory(const QString &id) const;

    // {"id", "title", "topic_count"} in their set order; the counts are of the
    // topics the viewer sees.
    QJsonArray categories(const QString &viewerId) const;
    // The topics the viewer sees, pinned first. Without a query the most
    // recently active come next; with one, only topics whose title, body or
    // tags hold a word starting with each of the query's words (letter case
    // and Latin accents aside), best match first. An empty category means all.
    QJsonArray topics(const QString &viewerId, const QString &category, const QString &query) const;
    // The topic if the viewer sees it.
    std::optional<QJsonObject> topic(const QString &viewerId, const QString &id) const;
    // Stores the topic, held for review when the moderation rule says so.
    QJsonObject createTopic(const QString &authorId, const ForumTopicDraft &draft) const;
    // Any topic, held or not; nothing for an unknown id.
    std::optional<QJsonObject> moderate(const QString &id, const ForumTopicChange &change) const;

    // The replies of a topic the viewer sees, oldest first; 404 otherwise.
    QJsonArray posts(const QString &viewerId, const QString &topicId) const;
    // 404 for a topic the author does not see, 409 "topic_locked" for a locked one.
    QJsonObject addPost(const QString &authorId, const QString &topicId, const QString &body,
        const QString &language, const std::optional<QString> &replyToPostId) const;
    // Counts the user's reaction of that kind once: the same again changes
    // nothing. Answers the target's counts per kind.
    QJsonObject react(const QString &userId, const ForumTarget &target, const QString &kind) const;
    // Follows or stops following; answers the topic's count of followers.
    QJsonObject subscribe(const QString &userId, const QString &topicId, bool subscribed) const;
    // One report per user and target; answers the target's count of reports.
    QJsonObject report(
        const QString &userId, const ForumTarget &target, const QString &reason) const;

private:
    std::optional<QJsonObject> visiblePost(const QString &viewerId, const QString &postId) const;
    // 404 "target_not_found" unless the viewer sees the target.
    void requireVisible(const QString &viewerId, const ForumTarget &target) const;

    const Database &m_database;
};
