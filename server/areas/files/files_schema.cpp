/*
 * Declares the cloud files area's tables as a single step at shared version 1: one table and the
 * index over it.
 */
#include "areas/files/files_area.h"

namespace {

// Cloud files and their owners.
QStringList cloudFiles()
{
    // The table comes before the index that names it. The index keeps one owner's rows together in
    // order of creation. The cascade removes rows only; it does not touch the stored bytes.
    return {
        QStringLiteral("CREATE TABLE cloud_files ("
                       " id TEXT PRIMARY KEY,"
                       " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " original_name TEXT NOT NULL,"
                       " file_type TEXT NOT NULL,"
                       " size_bytes INTEGER NOT NULL,"
                       " content_language TEXT NOT NULL DEFAULT 'und',"
                       " stored_name TEXT NOT NULL,"
                       " preview_path TEXT,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX cloud_files_owner ON cloud_files(owner_id, created_at)"),
    };
}

} // namespace

// The cloud files' table; their bytes lie in the data folder.
AreaSchema filesSchema()
{
    return { QStringLiteral("files"),
        {
            { .sharedVersion = 1, .statements = cloudFiles() },
        } };
}
