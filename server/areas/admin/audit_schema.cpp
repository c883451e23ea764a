/*
 * Declares the audit trail's table and its indexes as the single step of the audit schema.
 */
#include "areas/admin/admin_area.h"

namespace {

// actor_id has no reference to users: the trail outlives the accounts it names.
QStringList auditEvents()
{
    // AUTOINCREMENT never hands out a seq twice, even after rows are deleted; the newest-first
    // order and the pruning by distance from the newest seq both rest on that.
    return {
        QStringLiteral("CREATE TABLE audit_events ("
                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " id TEXT NOT NULL UNIQUE,"
                       " actor_id TEXT,"
                       " action TEXT NOT NULL,"
                       " target TEXT NOT NULL DEFAULT '',"
                       " details TEXT NOT NULL DEFAULT '{}',"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX audit_events_created ON audit_events(created_at)"),
        QStringLiteral("CREATE INDEX audit_events_action ON audit_events(action)"),
    };
}

} // namespace

AreaSchema auditSchema()
{
    return { QStringLiteral("audit"), { { .statements = auditEvents() } } };
}
