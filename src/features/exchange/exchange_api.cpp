// The exchange endpoints.
#include "features/exchange/exchange_api.h"

#include "services/errors.h"
#include "services/json_decode.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString exchangePath = QStringLiteral("/exchange");

QString cardPath(const QString &id, const QString &action)
{
    // The id goes through pathSegment while the action is joined as it stands, so callers pass a
    // fixed literal: "react" gives a path ending in "/react".
    return exchangePath + QLatin1Char('/') + VeluntApi::pathSegment(id) + QLatin1Char('/') + action;
}

QString jsonText(const QJsonObject &map)
{
    // The compact form has no indentation or line breaks, so the map travels as one line of form
    // text.
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// A member's text form, "" when it is absent or null.
QString textFormOf(const QJsonObject &answer, const QString &key)
{
    // A missing key reads as undefined, which is a different value from null, so both are tested
    // before jsonTextForm sees the value.
    const QJsonValue value = answer.value(key);
    return value.isUndefined() || value.isNull() ? QString() : jsonTextForm(value);
}

// "likes" and "dislikes", each a number (0 when absent).
ExchangeReactionCounts countsOf(const QJsonObject &answer)
{
    return { VeluntJson::integer(answer, QStringLiteral("likes")),
        VeluntJson::integer(answer, QStringLiteral("dislikes")) };
}

} // namespace

QCoro::Task<QList<VeluntExchangePost>> ExchangeApi::exchangeFeed()
{
    co_return VeluntJson::decodeList<VeluntExchangePost>(co_await m_api.getList(exchangePath));
}

// The arguments are taken by value, as in the calls below, so that they live in the coroutine's
// frame. A reference could dangle once the caller's temporary is gone while the request is still
// running.
QCoro::Task<QString> ExchangeApi::uploadExchangeFile(QString contentLanguage,
    QJsonObject localizedDescriptions, QJsonObject localizedNames, VeluntApi::Progress onProgress,
    QString path)
{
    // The language goes along with every upload. With both maps empty, this is the only text field
    // of the form.
    MultipartFields fields { { QStringLiteral("content_language"), contentLanguage } };
    if (!localizedNames.isEmpty())
        fields.append({ QStringLiteral("localized_names"), jsonText(localizedNames) });
    if (!localizedDescriptions.isEmpty())
        fields.append(
            { QStringLiteral("localized_descriptions"), jsonText(localizedDescriptions) });
    const QJsonObject answer = co_await m_api._sendMultipartFile(
        exchangePath + QStringLiteral("/upload"), path, fields, onProgress);
    // An answer without the id is no error here: it becomes "", and the caller has to test for it,
    // as publishExchangeFile does.
    co_return textFormOf(answer, QStringLiteral("asset_id"));
}

QCoro::Task<QString> ExchangeApi::publishExchangeAsset(
    QString assetId, QString description, QString language, QStringList tags, QString title)
{
    // Title and description go as plain text under the one language; both localized maps are sent
    // empty, so this request carries no translations.
    const QJsonObject body {
        { QStringLiteral("asset_id"), assetId },
        { QStringLiteral("title"), title },
        { QStringLiteral("description"), description },
        { QStringLiteral("language"), language },
        { QStringLiteral("localized_titles"), QJsonObject() },
        { QStringLiteral("localized_descriptions"), QJsonObject() },
        { QStringLiteral("tags"), QJsonArray::fromStringList(tags) },
    };
    const QJsonObject answer
        = co_await m_api.postJson(exchangePath + QStringLiteral("/publish"), body);
    co_return textFormOf(answer, QStringLiteral("id"));
}

QCoro::Task<ExchangeReactionCounts> ExchangeApi::reactExchangeItem(QString id, QString reaction)
{
    const QString path = cardPath(id, QStringLiteral("react"));
    const QJsonObject body { { QStringLiteral("reaction"), reaction } };
    const QJsonObject answer = co_await m_api.postJson(path, body);
    // Both counts come from the answer, so the caller can replace the numbers it shows instead of
    // adding to them.
    co_return countsOf(answer);
}

QCoro::Task<VeluntFileAsset> ExchangeApi::saveExchangeItemToCloud(QString id)
{
    const QString path = cardPath(id, QStringLiteral("save-to-cloud"));
    // The path alone names the card, so the body is an empty object.
    co_return VeluntFileAsset::fromJson(co_await m_api.postJson(path, QJsonObject()));
}
