#include "areas/exchange/exchange.h"

#include "storage/database.h"
#include "storage/row_json.h"

namespace {

QJsonObject exchangePostJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("author_id"), text(row, "author_id") },
        { QStringLiteral("asset_id"), text(row, "asset_id") },
        { QStringLiteral("title"), text(row, "title") },
        { QStringLiteral("description"), text(row, "description") },
        { QStringLiteral("file_type"), text(row, "file_type") },
        { QStringLiteral("views"), integer(row, "views") },
        { QStringLiteral("likes"), integer(row, "likes") },
        { QStringLiteral("dislikes"), integer(row, "dislikes") },
        { QStringLiteral("tags"), array(row, "tags") },
        { QStringLiteral("language"), text(row, "language") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

} // namespace

Exchange::Exchange(const Database &database)
    : m_database(database)
{ }

QJsonArray Exchange::feed() const
{
    return RowJson::all(m_database.exec(QStringLiteral(
                            "SELECT * FROM exchange_posts ORDER BY created_at DESC, rowid DESC")),
        exchangePostJson);
}
