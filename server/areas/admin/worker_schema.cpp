/*
 * Describes two tables for the admin area: a queue of background tasks, and a list of database
 * copies with the result of checking them. workerSchema bundles both under the name "workers", one
 * step per table, and each step only supplies SQL text.
 */
#include "areas/admin/admin_area.h"

namespace {

// The background tasks: what to do, where each stands, who holds it.
QStringList workerTasks()
{
    // The lock and lease columns are nullable, so a task can exist with no holder. max_attempts
    // has no default and must come with the insert. The first index suits a lookup by one status
    // with run_after up to a given time.
    return {
        QStringLiteral("CREATE TABLE worker_tasks ("
                       " id TEXT PRIMARY KEY,"
                       " kind TEXT NOT NULL,"
                       " payload TEXT NOT NULL,"
                       " status TEXT NOT NULL,"
                       " attempts INTEGER NOT NULL DEFAULT 0,"
                       " max_attempts INTEGER NOT NULL,"
                       " run_after INTEGER NOT NULL,"
                       " locked_by TEXT,"
                       " locked_at INTEGER,"
                       " lease_expires_at INTEGER,"
                       " failure_category TEXT,"
                       " recoverable INTEGER,"
                       " last_error TEXT NOT NULL DEFAULT '',"
                       " created_at INTEGER NOT NULL,"
                       " updated_at INTEGER NOT NULL,"
                       " finished_at INTEGER)"),
        QStringLiteral("CREATE INDEX worker_tasks_due ON worker_tasks(status, run_after)"),
        QStringLiteral("CREATE INDEX worker_tasks_created ON worker_tasks(created_at)"),
    };
}

// The copies of the database, and what their check found.
QStringList databaseBackups()
{
    // A row inserted without check results starts as 'pending', with no verified_at and an empty
    // error.
    return {
        QStringLiteral("CREATE TABLE database_backups ("
                       " id TEXT PRIMARY KEY,"
                       " file_name TEXT NOT NULL,"
                       " size_bytes INTEGER NOT NULL,"
                       " created_at INTEGER NOT NULL,"
                       " verification TEXT NOT NULL DEFAULT 'pending',"
                       " verified_at INTEGER,"
                       " verify_error TEXT NOT NULL DEFAULT '')"),
    };
}

} // namespace

AreaSchema workerSchema()
{
    return { QStringLiteral("workers"),
        {
            { .statements = workerTasks() },
            { .statements = databaseBackups() },
        } };
}
