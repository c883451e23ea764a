#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Reaction kind → count, as the service keeps them for topics and posts.
using ForumReactionCounts = QMap<QString, qint64>;

// One forum topic as the service lists it.
struct VeluntForumTopic
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString authorId MEMBER authorId)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString moderationStatus MEMBER moderationStatus)
    Q_PROPERTY(QVariantMap reactionCounts READ reactionCountsMap)
    Q_PROPERTY(qint64 postCount MEMBER postCount)
    Q_PROPERTY(qint64 subscriptionCount MEMBER subscriptionCount)
    Q_PROPERTY(qint64 reportCount MEMBER reportCount)
    Q_PROPERTY(qint64 viewCount MEMBER viewCount)
    Q_PROPERTY(bool pinned MEMBER pinned)
    Q_PROPERTY(bool locked MEMBER locked)
    Q_PROPERTY(QString createdAt READ createdAtText)
    Q_PROPERTY(QString lastPostAt READ lastPostAtText)

public:
    QString id;
    QString authorId;
    QString category = QStringLiteral("general");
    QString title = QStringLiteral("Topic");
    QString body;
    QStringList tags;
    QString language = QStringLiteral("und");
    QString status = QStringLiteral("open");
    QString moderationStatus = QStringLiteral("ready");
    ForumReactionCounts reactionCounts;
    qint64 postCount = 0;
    qint64 subscriptionCount = 0;
    qint64 reportCount = 0;
    qint64 viewCount = 0;
    bool pinned = false;
    bool locked = false;
    std::optional<QString> createdAt;
    std::optional<QString> lastPostAt;

    QVariantMap reactionCountsMap() const;
    QString createdAtText() const { return createdAt.value_or(QString()); }
    QString lastPostAtText() const { return lastPostAt.value_or(QString()); }

    // "id" is required; a reaction count that is not a number fails the topic.
    static VeluntForumTopic fromJson(const QJsonObject &json);

    bool operator==(const VeluntForumTopic &) const = default;
};

// One topic card of the forum panel: the service's topic and its likes.
struct ForumTopicItem : VeluntForumTopic
{
    Q_GADGET
    QML_VALUE_TYPE(forumTopicItem)
    Q_PROPERTY(qint64 likes READ likes)

public:
    // Every reaction kind counts towards the likes shown on the card.
    qint64 likes() const;

    static ForumTopicItem fromApi(const VeluntForumTopic &topic);
    ForumTopicItem copyWith(std::optional<ForumReactionCounts> reactionCounts,
        std::optional<qint64> subscriptionCount) const;

    bool operator==(const ForumTopicItem &) const = default;
};

// One forum category with its title per language code.
struct VeluntForumCategory
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariantMap title READ titleMap)
    Q_PROPERTY(qint64 topicCount MEMBER topicCount)

public:
    QString id = QStringLiteral("general");
    QMap<QString, QString> title;
    qint64 topicCount = 0;

    QVariantMap titleMap() const;

    static VeluntForumCategory fromJson(const QJsonObject &json);

    bool operator==(const VeluntForumCategory &) const = default;
};

// One category chip of the forum panel.
struct ForumCategoryItem
{
    Q_GADGET
    QML_VALUE_TYPE(forumCategoryItem)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariantMap title READ titleMap)
    Q_PROPERTY(qint64 topicCount MEMBER topicCount)

public:
    QString id = QStringLiteral("general");
    QMap<QString, QString> title;
    qint64 topicCount = 0;

    QVariantMap titleMap() const;
    // The title in language, else the English one, else the id.
    Q_INVOKABLE QString label(const QString &language) const;

    static ForumCategoryItem fromApi(const VeluntForumCategory &category);

    bool operator==(const ForumCategoryItem &) const = default;
};

// One reply of a forum topic.
struct VeluntForumPost
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString topicId MEMBER topicId)
    Q_PROPERTY(QString replyToPostId READ replyToPostIdText)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QVariantMap reactions READ reactionsMap)

public:
    QString id;
    QString topicId;
    std::optional<QString> replyToPostId;
    QString body;
    QString language = QStringLiteral("und");
    ForumReactionCounts reactions;

    QString replyToPostIdText() const { return replyToPostId.value_or(QString()); }
    QVariantMap reactionsMap() const;

    // "id" is required; author, status, creation time and report count are
    // type-checked but not kept.
    static VeluntForumPost fromJson(const QJsonObject &json);

    bool operator==(const VeluntForumPost &) const = default;
};

// One reply line of the topic sheet.
struct ForumPostItem
{
    Q_GADGET
    Q_PROPERTY(QString body MEMBER body)

public:
    QString body;

    static ForumPostItem fromApi(const VeluntForumPost &post);

    bool operator==(const ForumPostItem &) const = default;
};
