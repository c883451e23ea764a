#include "areas/exchange/exchange_area.h"

namespace {

// The posts of the exchange.
QStringList exchangePosts()
{
    return {
        QStringLiteral("CREATE TABLE exchange_posts ("
                       " id TEXT PRIMARY KEY,"
                       " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " asset_id TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " description TEXT NOT NULL DEFAULT '',"
                       " file_type TEXT NOT NULL,"
                       " views INTEGER NOT NULL DEFAULT 0,"
                       " likes INTEGER NOT NULL DEFAULT 0,"
                       " dislikes INTEGER NOT NULL DEFAULT 0,"
                       " tags TEXT NOT NULL DEFAULT '[]',"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " created_at INTEGER NOT NULL)"),
    };
}

} // namespace

// The exchange's table.
AreaSchema exchangeSchema()
{
    return { QStringLiteral("exchange"),
        {
            { .sharedVersion = 1, .statements = exchangePosts() },
        } };
}
