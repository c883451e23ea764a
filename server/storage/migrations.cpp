#include "storage/migrations.h"

#include "storage/database.h"

#include <algorithm>

namespace {

bool keepsAreaVersions(const Database &database)
{
    return database.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"
                                          " WHERE type = 'table' AND name = 'schema_versions'"))
        > 0;
}

// The steps an area has in a database of one shared version: those that
// version and the ones before it brought.
qsizetype stepsUpTo(const AreaSchema &schema, qint64 sharedVersion)
{
    qsizetype steps = 0;
    while (steps < schema.steps.size() && schema.steps[steps].sharedVersion > 0
        && schema.steps[steps].sharedVersion <= sharedVersion)
        ++steps;
    return steps;
}

// A fresh database has shared version 0, so every area starts from nothing.
void startAreaVersions(const Database &database, const QList<AreaSchema> &schemas)
{
    Transaction transaction(database);
    const qint64 shared = database.scalar(QStringLiteral("PRAGMA user_version"));
    database.exec(QStringLiteral(
        "CREATE TABLE schema_versions (area TEXT PRIMARY KEY, version INTEGER NOT NULL)"));
    for (const AreaSchema &schema : schemas)
        database.exec(QStringLiteral("INSERT INTO schema_versions (area, version) VALUES (?, ?)"),
            { schema.area, stepsUpTo(schema, shared) });
    transaction.commit();
}

void applyNewSteps(const Database &database, const AreaSchema &schema)
{
    const qint64 applied = database.scalar(
        QStringLiteral("SELECT version FROM schema_versions WHERE area = ?"), { schema.area });
    for (qsizetype version = applied; version < schema.steps.size(); ++version) {
        Transaction transaction(database);
        for (const QString &statement : schema.steps[version].statements)
            database.exec(statement);
        database.exec(
            QStringLiteral("INSERT OR REPLACE INTO schema_versions (area, version) VALUES (?, ?)"),
            { schema.area, version + 1 });
        transaction.commit();
    }
}

// The newest shared version stays in PRAGMA user_version, so a server from
// before per-area versions still opens the folder as one it knows.
void keepSharedVersion(const Database &database, const QList<AreaSchema> &schemas)
{
    int newest = 0;
    for (const AreaSchema &schema : schemas) {
        for (const SchemaStep &step : schema.steps)
            newest = std::max(newest, step.sharedVersion);
    }
    if (database.scalar(QStringLiteral("PRAGMA user_version")) < newest)
        database.exec(QStringLiteral("PRAGMA user_version = %1").arg(newest));
}

} // namespace

void migrate(const Database &database, const QList<AreaSchema> &schemas)
{
    if (!keepsAreaVersions(database))
        startAreaVersions(database, schemas);
    for (const AreaSchema &schema : schemas)
        applyNewSteps(database, schema);
    keepSharedVersion(database, schemas);
}
