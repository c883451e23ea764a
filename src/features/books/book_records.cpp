/*
 * Turns the JSON of a book into a VeluntBook and wraps that as the BookItem a card shows. Records
 * are plain values: fromApi and copyWith return new ones and leave their source as it was. The
 * samples are built here too, without any request.
 */
#include "features/books/book_records.h"

#include "services/json_decode.h"

VeluntBook VeluntBook::fromJson(const QJsonObject &json)
{
    VeluntBook book;
    book.id = VeluntJson::requiredText(json, QStringLiteral("id"));
    book.assetId = VeluntJson::text(json, QStringLiteral("asset_id"));
    // The field's own default is the fallback, so the title "Book" is spelled only in the struct;
    // language works the same way.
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
    // Assigns just the base part, which is enough because BookItem adds no fields of its own.
    static_cast<VeluntBook &>(item) = book;
    return item;
}

BookItem BookItem::copyWith(std::optional<bool> newOfflineAvailable) const
{
    BookItem copy = *this;
    // No value given keeps the present mark, while an explicit false clears it.
    copy.offlineAvailable = newOfflineAvailable.value_or(offlineAvailable);
    return copy;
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
