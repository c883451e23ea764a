#pragma once

#include "areas/exchange/exchange.h"

#include <QJsonObject>
#include <QString>

// The checks of what a client sends the exchange: each refuses with 422 and
// the detail "invalid_<field>".
namespace ExchangeInput {

constexpr qsizetype maxTitleLength = 200;
constexpr qsizetype maxDescriptionLength = 4000;
constexpr qsizetype maxTags = 8;
constexpr qsizetype maxTagLength = 40;
constexpr qsizetype maxLocalizedEntries = 16;
// The most bytes the JSON text of an upload's localized map may have.
constexpr qint64 maxLocalizedFieldBytes = 80 * 1024;

// A publication's body: {"asset_id", "title", "description", "language",
// "tags", "localized_titles", "localized_descriptions"}. The title is trimmed
// and must not be blank; the localized maps, when sent, are objects of texts.
ExchangeDraft draftFrom(const QJsonObject &body);

// An upload's "localized_names" or "localized_descriptions" field: JSON text
// of an object from language tags to texts of at most maxLength characters.
QJsonObject localizedMap(const QString &field, const QString &jsonText, qsizetype maxLength);

// "like" or "dislike".
QString reactionFrom(const QJsonObject &body);

} // namespace ExchangeInput
