/*
 * Gives each thread its own SQLite connection and kept statements, and decides when writes are
 * committed. Callers' statements pass through exec(), which starts the request's transaction at
 * the first write, and then run(), which works on the thread's statement cache. RequestWrites
 * publishes its state in a thread-local pointer; exec(), afterCommit() and Transaction look there
 * to join it. open() must come before the other calls, since connections take their path from it.
 */
#include "storage/database.h"

#include "storage/migrations.h"
#include "storage/statement_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <vector>

struct Database::OpenWrites
{
    const Database *database = nullptr;
    bool begun = false;
    // The nesting depth, which also names the savepoints: nested_1, inside it nested_2, and
    // nested_2 again for the next one at that depth.
    int savepoints = 0;
    std::vector<std::function<void()>> afterCommit;
};

namespace {

// Held from a commit until its afterCommit work is done, so that work runs in
// the order of the commits (SQLite lets one writer at a time reach its commit).
std::mutex &commitOrder()
{
    static std::mutex order;
    return order;
}

bool onlyReads(const QString &sql)
{
    return QStringView(sql).trimmed().startsWith(u"SELECT", Qt::CaseInsensitive);
}

void keepPrivate(const QString &path, QFileDevice::Permissions permissions)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, permissions);
}

// SQLite counts every allocation of every connection under one process-wide
// lock unless told not to; the server never reads those counts. Only takes
// effect before SQLite's first use in the process.
void keepAllocationsUncounted()
{
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
}

// Starts at 1, so the 0 in a new ThreadStatements matches no database. Unlike an address, a serial
// is not reused by a later Database.
quint64 nextDatabaseSerial()
{
    static std::atomic<quint64> serial = 0;
    return ++serial;
}

// The calling thread's kept statements, for the one database it last used.
struct ThreadStatements
{
    quint64 database = 0;
    std::unique_ptr<StatementCache> cache;
};

ThreadStatements &threadStatements()
{
    thread_local ThreadStatements statements;
    return statements;
}

} // namespace

Database::Database()
    : m_connectionPrefix(QStringLiteral("velunt-devserver-%1-").arg(quintptr(this)))
    , m_serial(nextDatabaseSerial())
{
    keepAllocationsUncounted();
}

Database::~Database()
{
    // Kept statements go before the connection they were prepared on. Only this thread's cache is
    // reached, so other threads must have called closeThreadConnection() by now.
    dropThreadStatements();
    const std::lock_guard lock(m_mutex);
    for (const QString &name : std::as_const(m_connectionNames))
        QSqlDatabase::removeDatabase(name);
}

bool Database::open(const QString &dataDir, const QList<AreaSchema> &schemas, QString *error)
{
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return false;
    }
    keepPrivate(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_path = QDir(dataDir).filePath(QStringLiteral("velunt-devserver.sqlite"));
    const QSqlDatabase first = connection();
    if (!first.isOpen()) {
        *error = first.lastError().text();
        return false;
    }
    try {
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        migrate(*this, schemas);
    } catch (const DatabaseError &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        keepPrivate(m_path + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    if (OpenWrites *writes = openWrites(); writes && !onlyReads(sql))
        beginOpenWrites(*writes);
    return run(sql, values);
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values) const
{
    ThreadStatements &statements = threadStatements();
    // A thread has one cache, so using a second database replaces the first one's statements.
    if (statements.database != m_serial || !statements.cache) {
        statements.cache = std::make_unique<StatementCache>();
        statements.database = m_serial;
    }
    return statements.cache->run(sql, values, [this] { return connection(); });
}

qsizetype Database::keptStatements() const
{
    const ThreadStatements &statements = threadStatements();
    return statements.database == m_serial && statements.cache ? statements.cache->size() : 0;
}

void Database::dropThreadStatements() const
{
    ThreadStatements &statements = threadStatements();
    if (statements.database == m_serial)
        statements.cache.reset();
}

std::optional<QSqlRecord> Database::first(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    QSqlRecord row = query.record();
    // Ends the read, so the kept statement does not hold an old snapshot of the database open.
    query.finish();
    return row;
}

qint64 Database::scalar(const QString &sql, const QVariantList &values) const
{
    const std::optional<QSqlRecord> row = first(sql, values);
    // No row and NULL both read as 0, as for a SUM over no rows.
    return row ? row->value(0).toLongLong() : 0;
}

QSqlDatabase Database::connection() const
{
    // Qt ties a connection to the thread that made it, hence the thread in the name.
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    QSqlDatabase existing = QSqlDatabase::database(name, false);
    if (existing.isValid())
        return existing;
    return openConnection(name);
}

QSqlDatabase Database::openConnection(const QString &name) const
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    {
        const std::lock_guard lock(m_mutex);
        m_connectionNames.append(name);
    }
    connection.setDatabaseName(m_path);
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (connection.open()) {
        QSqlQuery pragma(connection);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // With WAL, NORMAL keeps commits through a killed process, though a power cut may lose the
        // last ones.
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return connection;
}

void Database::closeThreadConnection() const
{
    dropThreadStatements();
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    {
        // The inner block lets go of this handle before removeDatabase(), which warns about a
        // connection still in use.
        QSqlDatabase connection = QSqlDatabase::database(name, false);
        if (!connection.isValid())
            return;
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    const std::lock_guard lock(m_mutex);
    m_connectionNames.removeAll(name);
}

void Database::afterCommit(std::function<void()> work) const
{
    if (OpenWrites *writes = openWrites())
        writes->afterCommit.push_back(std::move(work));
    else
        work();
}

Database::OpenWrites *Database::openWrites() const
{
    OpenWrites *writes = threadWrites();
    return writes && writes->database == this ? writes : nullptr;
}

void Database::beginOpenWrites(OpenWrites &writes) const
{
    if (writes.begun)
        return;
    // When this throws, begun stays false, so the next write tries again and no ROLLBACK is sent.
    run(QStringLiteral("BEGIN IMMEDIATE"), {});
    writes.begun = true;
}

Database::OpenWrites *&Database::threadWrites()
{
    thread_local OpenWrites *writes = nullptr;
    return writes;
}

Transaction::Transaction(const Database &database)
    : m_database(database)
{
    Database::OpenWrites *writes = m_database.openWrites();
    if (!writes) {
        m_database.run(QStringLiteral("BEGIN IMMEDIATE"), {});
        return;
    }
    // BEGIN must come before SAVEPOINT: outside a transaction the savepoint would start one
    // itself, and its RELEASE would commit.
    m_database.beginOpenWrites(*writes);
    m_savepoint = QStringLiteral("nested_%1").arg(++writes->savepoints);
    m_database.run(QStringLiteral("SAVEPOINT ") + m_savepoint, {});
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        if (m_savepoint.isEmpty()) {
            m_database.run(QStringLiteral("ROLLBACK"), {});
            return;
        }
        --m_database.openWrites()->savepoints;
        // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE must remove it.
        m_database.run(QStringLiteral("ROLLBACK TO ") + m_savepoint, {});
        m_database.run(QStringLiteral("RELEASE ") + m_savepoint, {});
    } catch (const DatabaseError &) {
        // Nothing was written that a rollback could undo.
    }
}

void Transaction::commit()
{
    if (m_savepoint.isEmpty()) {
        m_database.run(QStringLiteral("COMMIT"), {});
    } else {
        m_database.run(QStringLiteral("RELEASE ") + m_savepoint, {});
        --m_database.openWrites()->savepoints;
    }
    // Reached only when the statement worked; after a failure the destructor still tries to roll
    // back.
    m_done = true;
}

RequestWrites::RequestWrites(const Database &database)
    : m_database(database)
{
    Database::OpenWrites *&current = Database::threadWrites();
    // Without m_writes, commit() and the destructor do nothing, so the outer one decides.
    if (current)
        return;
    m_writes = std::make_unique<Database::OpenWrites>();
    m_writes->database = &database;
    current = m_writes.get();
}

RequestWrites::~RequestWrites()
{
    if (!m_writes)
        return;
    try {
        if (m_writes->begun)
            m_database.run(QStringLiteral("ROLLBACK"), {});
    } catch (const DatabaseError &) {
        // SQLite rolled back by itself after the failure.
    }
    close();
}

void RequestWrites::commit()
{
    if (!m_writes)
        return;
    const std::vector<std::function<void()>> work = std::move(m_writes->afterCommit);
    // Locked before COMMIT, so another request with work cannot commit and run its steps in
    // between; requests without work do not wait here. The mutex is not recursive: a step must not
    // commit a RequestWrites that has work of its own.
    std::unique_lock inOrder(commitOrder(), std::defer_lock);
    if (!work.empty())
        inOrder.lock();
    if (m_writes->begun)
        m_database.run(QStringLiteral("COMMIT"), {});
    // Closed before the steps, so an afterCommit() called from one runs at once instead of joining
    // a finished request.
    close();
    for (const std::function<void()> &step : work) {
        try {
            step();
        } catch (const std::exception &failure) {
            // The writes stand; what was to follow them is lost, not the answer.
            std::fprintf(stderr, "velunt-devserver: after a commit: %s\n", failure.what());
        }
    }
}

void RequestWrites::close()
{
    // Cleared before the state is freed, so the pointer does not dangle. It is thread-local, so
    // this must run on the thread that made the object.
    Database::threadWrites() = nullptr;
    m_writes.reset();
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString isoTime(qint64 seconds)
{
    // For example, 0 gives 1970-01-01T00:00:00Z.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}
