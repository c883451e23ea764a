/*
 * Builds exchange posts from JSON and turns them into items. fromJson reads the fields, fromApi
 * lifts a post into an ExchangeItem, and copyWith derives an item with other counts while leaving
 * the original unchanged. samples builds fixed cards without any JSON.
 */
#include "features/exchange/exchange_records.h"

#include "services/json_decode.h"

VeluntExchangePost VeluntExchangePost::fromJson(const QJsonObject &json)
{
    VeluntExchangePost post;
    // The id is the one field read through requiredText; the other text fields use the plain text
    // reader.
    post.id = VeluntJson::requiredText(json, QStringLiteral("id"));
    post.assetId = VeluntJson::text(json, QStringLiteral("asset_id"));
    // Passes the member's initial value as the fallback, so the default is defined in the record
    // and not repeated here. File type and language work the same way.
    post.title = VeluntJson::text(json, QStringLiteral("title"), post.title);
    post.description = VeluntJson::text(json, QStringLiteral("description"));
    post.fileType = VeluntJson::text(json, QStringLiteral("file_type"), post.fileType);
    post.views = VeluntJson::integer(json, QStringLiteral("views"));
    post.likes = VeluntJson::integer(json, QStringLiteral("likes"));
    post.dislikes = VeluntJson::integer(json, QStringLiteral("dislikes"));
    post.tags = VeluntJson::stringList(json.value(QStringLiteral("tags")));
    post.language = VeluntJson::text(json, QStringLiteral("language"), post.language);
    return post;
}

ExchangeItem ExchangeItem::fromApi(const VeluntExchangePost &post)
{
    ExchangeItem item;
    // Assigning through the base reference copies just the post part; members that ExchangeItem
    // adds keep their defaults.
    static_cast<VeluntExchangePost &>(item) = post;
    return item;
}

ExchangeItem ExchangeItem::copyWith(
    std::optional<qint64> newLikes, std::optional<qint64> newDislikes) const
{
    ExchangeItem copy = *this;
    // An absent value keeps the current count, but an explicit 0 replaces it: 5 likes with
    // newLikes 0 gives 0.
    copy.likes = newLikes.value_or(likes);
    copy.dislikes = newDislikes.value_or(dislikes);
    return copy;
}

namespace {

ExchangeItem sampleCard(const QString &title, const QString &fileType, qint64 views, qint64 likes,
    const QStringList &tags)
{
    // Fields without a parameter, such as the id and dislikes, keep their defaults.
    ExchangeItem item;
    item.title = title;
    item.fileType = fileType;
    item.views = views;
    item.likes = likes;
    item.tags = tags;
    return item;
}

} // namespace

QList<ExchangeItem> ExchangeItem::samples()
{
    // The list is built anew on each call, so callers share no items.
    return {
        sampleCard(QStringLiteral("Neon Rain Mix"), QStringLiteral("music"), 12800, 832,
            { QStringLiteral("ambient"), QStringLiteral("ru/en") }),
        sampleCard(QStringLiteral("Cozy Cloud Icons"), QStringLiteral("photo"), 4200, 311,
            { QStringLiteral("ui"), QStringLiteral("cute") }),
        sampleCard(QStringLiteral("Tervik Reader Pack"), QStringLiteral("book"), 980, 77,
            { QStringLiteral("books") }),
    };
}
