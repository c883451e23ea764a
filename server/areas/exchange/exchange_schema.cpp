/*
 * Describes the exchange's tables as an ordered list of steps, each a list of SQL statements. The
 * first step creates the posts; the second adds assets, reactions and views, and refers back to
 * the posts. Deleting a user cascades to that user's posts, assets, reactions and views, and
 * deleting a post to its reactions and views.
 */
#include "areas/exchange/exchange_area.h"

namespace {

// The posts of the exchange.
QStringList exchangePosts()
{
    // The tags are a JSON array held as text, hence the default '[]'. The asset_id has no
    // REFERENCES clause, so the database neither checks it nor clears it when an asset goes.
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

// The uploaded files behind the posts, one reaction of each user per post and
// the users who fetched a post's file. A post keeps pointing at its asset by
// id only: posts from before have none.
QStringList assetsReactionsAndViews()
{
    // The key over post and user allows one row per pair: once a user has a 'like' on a post, a
    // plain insert of 'dislike' fails, so a change of mind has to update or replace the row. An
    // asset starts with published at 0. A new kind of reaction needs both this CHECK and
    // ExchangeInput::reactionFrom changed.
    return {
        QStringLiteral("CREATE TABLE exchange_assets ("
                       " id TEXT PRIMARY KEY,"
                       " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " original_name TEXT NOT NULL,"
                       " stored_name TEXT NOT NULL,"
                       " file_type TEXT NOT NULL,"
                       " size_bytes INTEGER NOT NULL,"
                       " content_language TEXT NOT NULL DEFAULT 'und',"
                       " localized_names TEXT NOT NULL DEFAULT '{}',"
                       " localized_descriptions TEXT NOT NULL DEFAULT '{}',"
                       " published INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX exchange_assets_owner ON exchange_assets(owner_id)"),
        QStringLiteral("CREATE INDEX exchange_posts_created ON exchange_posts(created_at)"),
        QStringLiteral("CREATE TABLE exchange_reactions ("
                       " post_id TEXT NOT NULL REFERENCES exchange_posts(id) ON DELETE CASCADE,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " reaction TEXT NOT NULL CHECK (reaction IN ('like', 'dislike')),"
                       " PRIMARY KEY (post_id, user_id))"),
        QStringLiteral("CREATE TABLE exchange_views ("
                       " post_id TEXT NOT NULL REFERENCES exchange_posts(id) ON DELETE CASCADE,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " PRIMARY KEY (post_id, user_id))"),
    };
}

} // namespace

// The exchange's tables.
AreaSchema exchangeSchema()
{
    // The order matters: the second step indexes and references exchange_posts, which the first
    // one creates.
    return { QStringLiteral("exchange"),
        {
            { .sharedVersion = 1, .statements = exchangePosts() },
            { .statements = assetsReactionsAndViews() },
        } };
}
