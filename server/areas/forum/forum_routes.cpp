// The forum's routes. Every one needs a live session; what a caller may not
// see answers 404 as an unknown id does, and members of the wrong type or
// beyond their bounds are refused with 422 before anything is stored.
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/forum/forum.h"
#include "areas/forum/forum_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

#include <QRegularExpression>

namespace {

using Method = ApiRouter::Method;

ApiError refusal(const char *code)
{
    return ApiError(422, QString::fromLatin1(code));
}

// Missing, null-like or blank text becomes "und". "pt-BR" passes, while "en_US" is refused because
// only hyphens may join the parts.
QString checkedLanguage(const QJsonObject &body)
{
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    const QString language
        = Body::optionalText(body, QStringLiteral("language")).value_or(QString()).trimmed();
    if (language.isEmpty())
        return QStringLiteral("und");
    if (!tag.match(language).hasMatch())
        throw refusal("invalid_language");
    return language;
}

// Trimmed, blanks and repeats (in any letter case) dropped, at most maxTags.
QStringList checkedTags(const QJsonObject &body)
{
    QStringList tags;
    for (const QJsonValue &value : Body::optionalList(body, QStringLiteral("tags"))) {
        if (!value.isString())
            throw refusal("invalid_tags");
        const QString tag = value.toString().trimmed();
        // Length is measured after trimming, so surrounding blanks do not count against a tag.
        if (tag.size() > Forum::maxTagLength)
            throw refusal("tag_too_long");
        // The first spelling wins: "Qt" followed by "qt" keeps "Qt".
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseInsensitive))
            tags.append(tag);
    }
    // Counted after blanks and repeats are gone: ten tags with three repeats make seven and pass.
    if (tags.size() > Forum::maxTags)
        throw refusal("too_many_tags");
    return tags;
}

// The type is compared exactly as sent, so "Topic" or " post" is refused. Forum relies on this
// check, since it takes every type but "post" for a topic.
ForumTarget checkedTarget(const QJsonObject &body)
{
    ForumTarget target { Body::requiredText(body, QStringLiteral("target_type")),
        Body::requiredText(body, QStringLiteral("target_id")) };
    if (target.type != QLatin1String("topic") && target.type != QLatin1String("post"))
        throw refusal("invalid_target_type");
    return target;
}

// Absent and null both mean not given, which differs from false. Any other type is refused under
// the key's own name: "locked": "yes" gives invalid_locked.
std::optional<bool> optionalFlag(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toBool();
}

// Handlers take the acting user from here and not from the body or query, so a request cannot name
// someone else as its author.
const QString &caller(const ApiRequest &request)
{
    return request.user().userId;
}

ApiReply categories(ServerContext &context, const ApiRequest &request)
{
    return context.forum.categories(caller(request));
}

// Optional filters: "category" (an id; "all" means none) and "q".
ApiReply topics(ServerContext &context, const ApiRequest &request)
{
    // An empty category is how Forum::topics is told not to filter, so "all" is turned into that.
    QString category = request.queryValue(QStringLiteral("category")).trimmed();
    if (category == QLatin1String("all"))
        category.clear();
    // A query of blanks only is trimmed to nothing and gives the plain list instead of a search.
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    if (query.size() > Forum::maxQueryLength)
        throw refusal("query_too_long");
    return context.forum.topics(caller(request), category, query);
}

ApiReply createTopic(ServerContext &context, const ApiRequest &request)
{
    ForumTopicDraft draft;
    // The title is not trimmed, so its blanks count toward the limit below.
    draft.title = Body::requiredText(request.body, QStringLiteral("title"));
    draft.body = Body::optionalText(request.body, QStringLiteral("body")).value_or(QString());
    draft.category = Body::requiredText(request.body, QStringLiteral("category")).trimmed();
    draft.language = checkedLanguage(request.body);
    draft.tags = checkedTags(request.body);
    if (draft.title.size() > Forum::maxTitleLength)
        throw refusal("title_too_long");
    if (draft.body.size() > Forum::maxBodyLength)
        throw refusal("body_too_long");
    // Whether the category exists is checked in Forum::createTopic, within the transaction that
    // stores the topic. A held topic is answered with 201 as well; its status tells the author
    // that it waits.
    return ApiReply(context.forum.createTopic(caller(request), draft), 201);
}

ApiReply posts(ServerContext &context, const ApiRequest &request)
{
    // The topic id is the part of the path that stands for {} in the route's pattern.
    return context.forum.posts(caller(request), request.pathArgs.value(0));
}

ApiReply createPost(ServerContext &context, const ApiRequest &request)
{
    // Trimmed before both checks, so a reply of blanks is empty and is refused. A topic's body, in
    // contrast, may be missing.
    const QString body = Body::requiredText(request.body, QStringLiteral("body")).trimmed();
    if (body.isEmpty())
        throw refusal("empty_body");
    if (body.size() > Forum::maxReplyLength)
        throw refusal("body_too_long");
    // The language and the quoted reply's id are read before addPost() runs, so a bad value is
    // refused before the transaction opens.
    return ApiReply(context.forum.addPost(caller(request), request.pathArgs.value(0), body,
                        checkedLanguage(request.body),
                        Body::optionalText(request.body, QStringLiteral("reply_to_post_id"))),
        201);
}

ApiReply react(ServerContext &context, const ApiRequest &request)
{
    const ForumTarget target = checkedTarget(request.body);
    const QString kind = Body::requiredText(request.body, QStringLiteral("reaction"));
    // Forum::react stores the kind as a key of the counts without checking it, so unknown kinds
    // must be stopped here.
    if (!Forum::reactionKinds().contains(kind))
        throw refusal("invalid_reaction");
    return context.forum.react(caller(request), target, kind);
}

ApiReply subscribe(ServerContext &context, const ApiRequest &request)
{
    // A request without the flag follows the topic; only an explicit false stops following.
    const bool subscribed = optionalFlag(request.body, QStringLiteral("subscribed")).value_or(true);
    return context.forum.subscribe(caller(request), request.pathArgs.value(0), subscribed);
}

ApiReply report(ServerContext &context, const ApiRequest &request)
{
    const ForumTarget target = checkedTarget(request.body);
    // A reason is optional: a missing or blank one is passed on as empty text.
    const QString reason
        = Body::optionalText(request.body, QStringLiteral("reason")).value_or(QString()).trimmed();
    if (reason.size() > Forum::maxReasonLength)
        throw refusal("reason_too_long");
    return context.forum.report(caller(request), target, reason);
}

// {"moderation_status", "locked", "pinned"}, each optional: approving a held
// topic is {"moderation_status": "ready"}.
ApiReply moderate(ServerContext &context, const ApiRequest &request)
{
    ForumTopicChange change;
    change.moderationStatus = Body::optionalText(request.body, QStringLiteral("moderation_status"));
    change.locked = optionalFlag(request.body, QStringLiteral("locked"));
    change.pinned = optionalFlag(request.body, QStringLiteral("pinned"));
    // The status is written as it stands, and a topic with any value but "ready" is seen by its
    // author only, so unknown values are refused.
    if (change.moderationStatus && !Forum::moderationStatuses().contains(*change.moderationStatus))
        throw refusal("invalid_moderation_status");
    // A request that changes nothing is refused here, which also keeps empty entries out of the
    // audit record.
    if (!change.moderationStatus && !change.locked && !change.pinned)
        throw refusal("nothing_to_change");
    const std::optional<QJsonObject> topic
        = context.forum.moderate(request.pathArgs.value(0), change);
    // An unknown topic ends here, before anything is recorded.
    if (!topic)
        throw ApiError(404, QStringLiteral("topic_not_found"));
    // Holds just the members that were sent, with their new values: locking alone records
    // {"locked": true}.
    QJsonObject details;
    if (change.moderationStatus)
        details.insert(QStringLiteral("moderation_status"), *change.moderationStatus);
    if (change.locked)
        details.insert(QStringLiteral("locked"), *change.locked);
    if (change.pinned)
        details.insert(QStringLiteral("pinned"), *change.pinned);
    // Runs after moderate() has committed, so an entry is written only for a change that was
    // stored.
    Audit::record(context.database, request.user().userId, QStringLiteral("forum.topic_moderated"),
        QStringLiteral("forum_topic:") + request.pathArgs.value(0), details);
    return *topic;
}

} // namespace

void addForumRoutes(ApiRouter &router, ServerContext &context)
{
    // Ties each handler to the shared context, so the router receives a function of the request
    // alone.
    const auto add = [&](Method method, const char *pattern, Access access,
                         ContextHandler handler) {
        router.add(method, QString::fromLatin1(pattern), access, withContext(context, handler));
    };
    add(Method::Get, "/api/forum/categories", Access::Authenticated, categories);
    add(Method::Get, "/api/forum/topics", Access::Authenticated, topics);
    add(Method::Post, "/api/forum/topics", Access::Authenticated, createTopic);
    add(Method::Get, "/api/forum/topics/{}/posts", Access::Authenticated, posts);
    add(Method::Post, "/api/forum/topics/{}/posts", Access::Authenticated, createPost);
    add(Method::Post, "/api/forum/topics/{}/subscribe", Access::Authenticated, subscribe);
    add(Method::Post, "/api/forum/reactions", Access::Authenticated, react);
    add(Method::Post, "/api/forum/reports", Access::Authenticated, report);
    // The one route here that asks for an administrator. The level is stated only in this
    // registration; moderate() itself does not test it.
    add(Method::Post, "/api/forum/topics/{}/moderation", Access::Admin { AdminLevel::operations },
        moderate);
}
