/*
 * Turns what a client sends the exchange into checked values, or throws an ApiError 422 whose
 * detail names the offending field. The Body helpers fetch the raw values; the code here trims
 * them and holds them to the limits in the header. One check of localized maps serves both the
 * publication's JSON body and an upload's text fields, so the two paths keep the same rules for
 * tags, entries and text lengths. Nothing is stored and no state is kept.
 */
#include "areas/exchange/exchange_input.h"

#include "engine/http_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

ApiError invalid(const QString &field)
{
    return ApiError(422, QStringLiteral("invalid_") + field);
}

bool isLanguageTag(const QString &text)
{
    // Subtags are joined by hyphens: "en" and "zh-Hant-TW" match, while "e" (one letter) and
    // "en_US" (underscore) do not. The expression is static, so it is built once.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    return text.size() <= 35 && tag.match(text).hasMatch();
}

// An object of language tags to texts no longer than maxLength, at most
// maxLocalizedEntries of them.
bool isLocalizedMap(const QJsonObject &map, qsizetype maxLength)
{
    if (map.size() > ExchangeInput::maxLocalizedEntries)
        return false;
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        // One bad entry refuses the whole map. An empty map and empty texts pass.
        if (!isLanguageTag(entry.key()) || !entry.value().isString()
            || entry.value().toString().size() > maxLength)
            return false;
    }
    return true;
}

void checkLocalized(const QJsonObject &body, const QString &key, qsizetype maxLength)
{
    // A missing key gives an undefined value and an explicit null gives a null one; both count as
    // not sent.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isObject() || !isLocalizedMap(value.toObject(), maxLength))
        throw invalid(key);
}

QStringList tagsFrom(const QJsonObject &body)
{
    const QJsonArray list = Body::optionalList(body, QStringLiteral("tags"));
    if (list.size() > ExchangeInput::maxTags)
        throw invalid(QStringLiteral("tags"));
    QStringList tags;
    for (const QJsonValue &value : list) {
        // The length is taken after trimming, so spaces around a tag of 40 characters do no harm.
        // Duplicates are kept and count towards maxTags.
        const QString tag = value.toString().trimmed();
        if (!value.isString() || tag.isEmpty() || tag.size() > ExchangeInput::maxTagLength)
            throw invalid(QStringLiteral("tags"));
        tags.append(tag);
    }
    return tags;
}

} // namespace

namespace ExchangeInput {

ExchangeDraft draftFrom(const QJsonObject &body)
{
    ExchangeDraft draft;
    draft.assetId = Body::requiredText(body, QStringLiteral("asset_id"));
    // Trimming comes first, so a title of nothing but spaces becomes empty and is refused.
    draft.title = Body::requiredText(body, QStringLiteral("title")).trimmed();
    if (draft.title.isEmpty() || draft.title.size() > maxTitleLength)
        throw invalid(QStringLiteral("title"));
    draft.description
        = Body::optionalText(body, QStringLiteral("description")).value_or(QString()).trimmed();
    if (draft.description.size() > maxDescriptionLength)
        throw invalid(QStringLiteral("description"));
    // The default "und" is itself a valid tag, so a body without a language passes the check
    // below.
    draft.language = Body::optionalText(body, QStringLiteral("language"))
                         .value_or(QStringLiteral("und"))
                         .trimmed();
    if (!isLanguageTag(draft.language))
        throw invalid(QStringLiteral("language"));
    draft.tags = tagsFrom(body);
    checkLocalized(body, QStringLiteral("localized_titles"), maxTitleLength);
    checkLocalized(body, QStringLiteral("localized_descriptions"), maxDescriptionLength);
    return draft;
}

QJsonObject localizedMap(const QString &field, const QString &jsonText, qsizetype maxLength)
{
    // Broken JSON, an empty text and a top-level array all end in the same refusal.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !isLocalizedMap(document.object(), maxLength))
        throw invalid(field);
    return document.object();
}

QString reactionFrom(const QJsonObject &body)
{
    const QString reaction = Body::requiredText(body, QStringLiteral("reaction"));
    // The comparison is case-sensitive, and the pair must match the CHECK of the
    // exchange_reactions table.
    if (reaction != QLatin1String("like") && reaction != QLatin1String("dislike"))
        throw invalid(QStringLiteral("reaction"));
    return reaction;
}

} // namespace ExchangeInput
