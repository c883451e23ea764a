/*
 * Keeps users' books as database rows and hands them out as JSON. Lookups and changes of a single
 * book match on owner_id as well as id, so another user's book looks the same as an unknown one;
 * holds alone looks across owners. An update runs first and then reads the row back through find,
 * which is how a miss becomes an empty result. Only a reference to the Database is kept, so it
 * must outlive this object.
 */
#include "areas/books/books.h"

#include "engine/secrets.h"
#include "storage/database.h"
#include "storage/row_json.h"

#include <QJsonDocument>

namespace {

QJsonObject bookJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("asset_id"), text(row, "asset_id") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("author"), text(row, "author") },
        { QStringLiteral("progress_percent"), integer(row, "progress_percent") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("last_position"), text(row, "last_position") },
        { QStringLiteral("reader_settings"), object(row, "reader_settings") },
        { QStringLiteral("offline_available"), flag(row, "offline_available") },
    };
}

} // namespace

Books::Books(const Database &database)
    : m_database(database)
{ }

QJsonArray Books::libraryOf(const QString &ownerId) const
{
    // rowid breaks ties between books with the same updated_at, so their order stays fixed from
    // one call to the next.
    return RowJson::within(
        m_database.exec(QStringLiteral("SELECT * FROM books WHERE owner_id = ?"
                                       " ORDER BY updated_at DESC, rowid DESC LIMIT ?"),
            { ownerId, maxLibraryBooks }),
        bookJson, maxLibraryBooks, maxLibraryBytes);
}

QJsonObject Books::add(
    const QString &ownerId, const QString &assetId, const BookMetadata &book) const
{
    const QString id = Secrets::newId();
    m_database.exec(
        QStringLiteral("INSERT INTO books (id, owner_id, asset_id, title, author,"
                       " language, updated_at) VALUES (?, ?, ?, ?, COALESCE(?, ''), ?, ?)"),
        { id, ownerId, assetId, book.title, book.author, book.language, nowSeconds() });
    // Reading the row back gives the reply the column defaults too, such as progress 0 and not
    // offline. The dereference relies on the insert having stored the row under this id and owner.
    return *find(ownerId, id);
}

std::optional<QJsonObject> Books::find(const QString &ownerId, const QString &id) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT * FROM books WHERE id = ? AND owner_id = ?"), { id, ownerId });
    return row ? std::optional(bookJson(*row)) : std::nullopt;
}

std::optional<QJsonObject> Books::updateProgress(
    const QString &ownerId, const QString &id, const ReadingProgress &progress) const
{
    // last_position is NOT NULL, so COALESCE stores a null position as ''. Setting updated_at
    // moves the book to the front of libraryOf.
    m_database.exec(
        QStringLiteral("UPDATE books SET progress_percent = ?, last_position = COALESCE(?, ''),"
                       " reader_settings = ?, updated_at = ?"
                       " WHERE id = ? AND owner_id = ?"),
        { progress.percent, progress.lastPosition,
            QString::fromUtf8(
                QJsonDocument(progress.readerSettings).toJson(QJsonDocument::Compact)),
            nowSeconds(), id, ownerId });
    return find(ownerId, id);
}

std::optional<QJsonObject> Books::setOffline(
    const QString &ownerId, const QString &id, bool offline) const
{
    // updated_at is left alone, so marking a book for offline use does not reorder the library.
    m_database.exec(QStringLiteral("UPDATE books SET offline_available = ?"
                                   " WHERE id = ? AND owner_id = ?"),
        { offline ? 1 : 0, id, ownerId });
    return find(ownerId, id);
}

bool Books::remove(const QString &ownerId, const QString &id) const
{
    return m_database
               .exec(QStringLiteral("DELETE FROM books WHERE id = ? AND owner_id = ?"),
                   { id, ownerId })
               .numRowsAffected()
        > 0;
}

bool Books::holds(const QString &assetId) const
{
    // No owner in the condition: one book of any user is enough.
    return m_database.scalar(
               QStringLiteral("SELECT COUNT(*) FROM books WHERE asset_id = ?"), { assetId })
        > 0;
}
