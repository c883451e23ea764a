#include "areas/books/books.h"

#include "storage/database.h"
#include "storage/row_json.h"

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
    return RowJson::all(m_database.exec(QStringLiteral("SELECT * FROM books WHERE owner_id = ?"
                                                       " ORDER BY updated_at DESC, rowid DESC"),
                            { ownerId }),
        bookJson);
}
