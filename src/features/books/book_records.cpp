/*
 * Decodes the service's JSON into book records and turns those into the cards and search rows that
 * the screens show. Data moves in two steps: fromJson reads one object into a plain record, and
 * fromApi builds the display type from that record. Library books keep their fields unchanged on
 * the way, while search hits are condensed into ready-made texts and an icon name. The sample
 * books take neither step and are built in place.
 */
#include "features/books/book_records.h"

#include "services/json_decode.h"

#include <QHash>

VeluntBook VeluntBook::fromJson(const QJsonObject &json)
{
    VeluntBook book;
    book.id = VeluntJson::requiredText(json, QStringLiteral("id"));
    book.assetId = VeluntJson::text(json, QStringLiteral("asset_id"));
    // The member's own initial value is passed as the fallback, so the default title is written
    // down once, in the struct; the language below works the same way.
    book.title = VeluntJson::text(json, QStringLiteral("title"), book.title);
    book.author = VeluntJson::text(json, QStringLiteral("author"));
    book.progressPercent = VeluntJson::integer(json, QStringLiteral("progress_percent"));
    book.language = VeluntJson::text(json, QStringLiteral("language"), book.language);
    book.lastPosition = VeluntJson::text(json, QStringLiteral("last_position"));
    book.readerSettings
        = VeluntJson::object(json, QStringLiteral("reader_settings")).toVariantMap();
    book.offlineAvailable = VeluntJson::isTrue(json, QStringLiteral("offline_available"));
    return book;
}

BookItem BookItem::fromApi(const VeluntBook &book)
{
    BookItem item;
    // Assigns just the base part. That fills the whole item, since BookItem declares no data of
    // its own; a field added there would need setting here.
    static_cast<VeluntBook &>(item) = book;
    return item;
}

BookItem BookItem::copyWith(std::optional<bool> newOfflineAvailable) const
{
    BookItem copy = *this;
    // An empty optional keeps the current mark, so an explicit false can be told apart from "leave
    // it unchanged".
    copy.offlineAvailable = newOfflineAvailable.value_or(offlineAvailable);
    return copy;
}

namespace {

// Keeps "not given" apart from zero: a missing key or a JSON null gives no value, and anything
// else is left to VeluntJson::integer. BookSearchHit::fromApi picks its text by that difference.
std::optional<qint64> optionalInteger(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return VeluntJson::integer(json, key);
}

} // namespace

VeluntBookSearchHit VeluntBookSearchHit::fromJson(const QJsonObject &json)
{
    VeluntJson::checkText(json, QStringLiteral("id"));
    VeluntBookSearchHit hit;
    hit.source = VeluntJson::text(json, QStringLiteral("source"), hit.source);
    hit.title = VeluntJson::text(json, QStringLiteral("title"), hit.title);
    hit.subtitle = VeluntJson::text(json, QStringLiteral("subtitle"));
    hit.language = VeluntJson::text(json, QStringLiteral("language"), hit.language);
    hit.progressPercent = optionalInteger(json, QStringLiteral("progress_percent"));
    hit.likes = optionalInteger(json, QStringLiteral("likes"));
    return hit;
}

namespace {

QString searchIconOf(const QString &source)
{
    static const QHash<QString, QString> icons {
        { QStringLiteral("library"), QStringLiteral("auto_stories") },
        { QStringLiteral("exchange"), QStringLiteral("cloud_download") },
        { QStringLiteral("open_library"), QStringLiteral("public") },
        { QStringLiteral("internet_archive"), QStringLiteral("inventory_2") },
    };
    // A source outside the table, including the default "velunt", gets the plain book icon.
    return icons.value(source, QStringLiteral("menu_book"));
}

} // namespace

BookSearchHit BookSearchHit::fromApi(const VeluntBookSearchHit &hit)
{
    QString detail;
    // The test is for presence, not for a non-zero number: a progress of 0 shows "0% read" and
    // hides the likes. With no progress, 12 likes and the subtitle "Ann", the line becomes "Ann -
    // 12 likes".
    if (hit.progressPercent)
        detail = QString::number(*hit.progressPercent) + QStringLiteral("% read");
    else if (hit.likes)
        detail = QString::number(*hit.likes) + QStringLiteral(" likes");
    else
        detail = hit.language.toUpper();
    if (!hit.subtitle.isEmpty())
        detail = hit.subtitle + QStringLiteral(" - ") + detail;
    // The values are matched to the fields by position. All four are texts, so reordering the
    // members of BookSearchHit would still compile and mix them up.
    return { hit.title, detail, hit.source.toUpper(), searchIconOf(hit.source) };
}

namespace {

BookItem sampleBook(const QString &title, const QString &author, qint64 progressPercent)
{
    BookItem item;
    item.title = title;
    item.author = author;
    item.progressPercent = progressPercent;
    return item;
}

} // namespace

QList<BookItem> BookItem::samples()
{
    return {
        sampleBook(QStringLiteral("The Little Cloud Protocol"), QStringLiteral("Dormaven"), 43),
        sampleBook(QStringLiteral("UI That Smiles Back"), QStringLiteral("Velunt Lab"), 12),
        sampleBook(QStringLiteral("Realtime Systems"), QStringLiteral("Core Notes"), 78),
    };
}
