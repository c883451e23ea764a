#include "areas/books/books_area.h"

namespace {

// Each user's books with their reading progress.
QStringList libraries()
{
    return {
        QStringLiteral("CREATE TABLE books ("
                       " id TEXT PRIMARY KEY,"
                       " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " asset_id TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " author TEXT NOT NULL DEFAULT '',"
                       " progress_percent INTEGER NOT NULL DEFAULT 0,"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " last_position TEXT NOT NULL DEFAULT '',"
                       " reader_settings TEXT NOT NULL DEFAULT '{}',"
                       " offline_available INTEGER NOT NULL DEFAULT 0,"
                       " updated_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX books_owner ON books(owner_id, updated_at)"),
    };
}

// A book goes with its cloud file; the other way round the file stays.
QStringList booksFollowTheirFiles()
{
    return {
        QStringLiteral("CREATE TRIGGER books_follow_files AFTER DELETE ON cloud_files BEGIN"
                       " DELETE FROM books WHERE asset_id = old.id; END"),
    };
}

} // namespace

// The books' table.
AreaSchema booksSchema()
{
    return { QStringLiteral("books"),
        {
            { .sharedVersion = 1, .statements = libraries() },
            { .statements = booksFollowTheirFiles() },
        } };
}
