/*
 * Reads forum topics, categories and posts from the service's JSON and turns them into the items
 * of the forum panel. Each fromJson builds a service record, and the matching fromApi makes the
 * display item from it. Topic items keep the whole record, category items copy it field by field,
 * and post items keep just the body. Typed maps are converted to QVariantMap for the properties
 * that QML reads.
 */
#include "features/forum/forum_records.h"

#include "services/json_decode.h"

#include <QtNumeric>

#include <limits>

namespace {

// Walks with iterators because both key and value are needed. The result is a separate copy, so
// changing it does not affect the record.
QVariantMap toVariantMap(const ForumReactionCounts &counts)
{
    QVariantMap map;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap toVariantMap(const QMap<QString, QString> &texts)
{
    QVariantMap map;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

QVariantMap VeluntForumTopic::reactionCountsMap() const
{
    return toVariantMap(reactionCounts);
}

VeluntForumTopic VeluntForumTopic::fromJson(const QJsonObject &json)
{
    using namespace VeluntJson;
    VeluntForumTopic topic;
    topic.id = requiredText(json, QStringLiteral("id"));
    topic.authorId = text(json, QStringLiteral("author_id"));
    // Fields with a default pass it as the fallback, so a new default belongs in the struct.
    topic.category = text(json, QStringLiteral("category"), topic.category);
    topic.title = text(json, QStringLiteral("title"), topic.title);
    topic.body = text(json, QStringLiteral("body"));
    topic.tags = stringList(json.value(QStringLiteral("tags")));
    topic.language = text(json, QStringLiteral("language"), topic.language);
    topic.status = text(json, QStringLiteral("status"), topic.status);
    topic.moderationStatus
        = text(json, QStringLiteral("moderation_status"), topic.moderationStatus);
    topic.reactionCounts = integerMap(json.value(QStringLiteral("reaction_counts")));
    topic.postCount = integer(json, QStringLiteral("post_count"));
    topic.subscriptionCount = integer(json, QStringLiteral("subscription_count"));
    topic.reportCount = integer(json, QStringLiteral("report_count"));
    topic.viewCount = integer(json, QStringLiteral("view_count"));
    topic.pinned = isTrue(json, QStringLiteral("pinned"));
    topic.locked = isTrue(json, QStringLiteral("locked"));
    // Kept optional so that C++ code can tell a missing time from an empty one; the property
    // getters turn both into empty text.
    topic.createdAt = optionalText(json, QStringLiteral("created_at"));
    topic.lastPostAt = optionalText(json, QStringLiteral("last_post_at"));
    return topic;
}

qint64 ForumTopicItem::likes() const
{
    // Counts are clamped 64-bit values; a hostile answer must not overflow the sum.
    qint64 sum = 0;
    for (const qint64 count : reactionCounts) {
        // A sum that would leave the 64-bit range stops at the limit it was heading for: the
        // maximum less 1, plus 5, gives the maximum. Ordinary counts of 3 and 2 give 5, and no
        // reactions give 0.
        if (qAddOverflow(sum, count, &sum))
            return count > 0 ? std::numeric_limits<qint64>::max()
                             : std::numeric_limits<qint64>::min();
    }
    return sum;
}

ForumTopicItem ForumTopicItem::fromApi(const VeluntForumTopic &topic)
{
    ForumTopicItem item;
    // Assigns the base part in one step, so a field added to VeluntForumTopic is carried over
    // without a change here.
    static_cast<VeluntForumTopic &>(item) = topic;
    return item;
}

// An unset argument keeps the current value. A given map replaces all counts instead of merging
// with them, so an empty map clears them.
ForumTopicItem ForumTopicItem::copyWith(std::optional<ForumReactionCounts> newReactionCounts,
    std::optional<qint64> newSubscriptionCount) const
{
    ForumTopicItem copy = *this;
    if (newReactionCounts)
        copy.reactionCounts = *newReactionCounts;
    // A given 0 is a real value and is stored; only an unset one falls back.
    copy.subscriptionCount = newSubscriptionCount.value_or(subscriptionCount);
    return copy;
}

QVariantMap VeluntForumCategory::titleMap() const
{
    return toVariantMap(title);
}

// Unlike topics and posts, a category does not require an id and falls back to "general".
VeluntForumCategory VeluntForumCategory::fromJson(const QJsonObject &json)
{
    VeluntForumCategory category;
    category.id = VeluntJson::text(json, QStringLiteral("id"), category.id);
    category.title = VeluntJson::textMap(json.value(QStringLiteral("title")));
    category.topicCount = VeluntJson::integer(json, QStringLiteral("topic_count"));
    return category;
}

QVariantMap ForumCategoryItem::titleMap() const
{
    return toVariantMap(title);
}

// Tests whether a title exists, not whether it has text, so an empty title is returned as it is.
// With only an English title "News", asking for "de" gives "News"; with no titles at all, the id
// is shown.
QString ForumCategoryItem::label(const QString &language) const
{
    if (const auto it = title.constFind(language); it != title.cend())
        return *it;
    if (const auto it = title.constFind(QStringLiteral("en")); it != title.cend())
        return *it;
    return id;
}

// The two category types share no base, so a new field must be added to both and copied here.
ForumCategoryItem ForumCategoryItem::fromApi(const VeluntForumCategory &category)
{
    ForumCategoryItem item;
    item.id = category.id;
    item.title = category.title;
    item.topicCount = category.topicCount;
    return item;
}

QVariantMap VeluntForumPost::reactionsMap() const
{
    return toVariantMap(reactions);
}

VeluntForumPost VeluntForumPost::fromJson(const QJsonObject &json)
{
    using namespace VeluntJson;
    // These checks run before anything is read, so a field of the wrong type is noticed even
    // though its value is not stored.
    checkText(json, QStringLiteral("author_id"));
    checkText(json, QStringLiteral("status"));
    checkText(json, QStringLiteral("created_at"));
    checkNumber(json, QStringLiteral("report_count"));
    VeluntForumPost post;
    post.id = requiredText(json, QStringLiteral("id"));
    post.topicId = text(json, QStringLiteral("topic_id"));
    // Unset when the post names no other post as the one it answers.
    post.replyToPostId = optionalText(json, QStringLiteral("reply_to_post_id"));
    post.body = text(json, QStringLiteral("body"));
    post.language = text(json, QStringLiteral("language"), post.language);
    post.reactions = integerMap(json.value(QStringLiteral("reactions")));
    return post;
}

ForumPostItem ForumPostItem::fromApi(const VeluntForumPost &post)
{
    // Initializes by position: a field placed before body in ForumPostItem would receive this text
    // instead.
    return { post.body };
}
