#pragma once

#include "storage/area_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

// A failed statement. The router answers it with 500; its text names the
// statement's error, never the bound values.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server's SQLite file in WAL mode, with one connection per thread that uses
// it (opened on first use), so handlers on worker threads read side by side and
// writers wait for each other through SQLite's busy timeout. Outside a
// RequestWrites every change is committed when its statement (or its
// Transaction) ends; inside one, when the request's work ends. Either way a
// killed server loses nothing it answered.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens "<dataDir>/velunt-devserver.sqlite", creating the folder and file when
    // needed, and applies the areas' schema steps the file has not seen yet.
    bool open(const QString &dataDir, const QList<AreaSchema> &schemas, QString *error);

    // Binds the values in order and runs, on the statement the calling thread's
    // connection kept from an earlier run of the same text when there is one
    // (prepared afresh otherwise); throws DatabaseError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;

    // The first row of a query, or nothing; the statement is finished before returning.
    std::optional<QSqlRecord> first(const QString &sql, const QVariantList &values = {}) const;

    // Runs a statement that reads one integer (COUNT, SUM, ...).
    qint64 scalar(const QString &sql, const QVariantList &values = {}) const;

    // The calling thread's connection, opened when it has none yet.
    QSqlDatabase connection() const;
    // Closes the calling thread's connection; a thread calls it before it ends.
    void closeThreadConnection() const;
    // How many prepared statements the calling thread's connection keeps for
    // running again (StatementCache).
    qsizetype keptStatements() const;

    // Runs work once what the calling thread's RequestWrites wrote is committed,
    // in the order of the commits (so events tell of changes in the order they
    // were made); never when it rolls back. Outside a RequestWrites: at once.
    void afterCommit(std::function<void()> work) const;

private:
    friend class Transaction;
    friend class RequestWrites;
    struct OpenWrites;

    QSqlDatabase openConnection(const QString &name) const;
    QSqlQuery run(const QString &sql, const QVariantList &values) const;
    void dropThreadStatements() const;
    // The calling thread's open RequestWrites on this database, or none.
    OpenWrites *openWrites() const;
    // Takes the write lock for the open RequestWrites, at its first write.
    void beginOpenWrites(OpenWrites &writes) const;
    static OpenWrites *&threadWrites();

    QString m_connectionPrefix;
    quint64 m_serial;
    QString m_path;
    mutable std::mutex m_mutex;
    mutable QStringList m_connectionNames;
};

// Groups several statements into one commit; rolls back unless commit() ran.
// It takes the write lock at once (BEGIN IMMEDIATE), so two transactions that
// read before they write never deadlock; keep slow work such as hashing outside.
// Inside a RequestWrites it is a savepoint of the request's transaction: its
// rollback undoes only its own statements, its commit waits for the request's.
class Transaction
{
public:
    explicit Transaction(const Database &database);
    ~Transaction();
    void commit();

private:
    const Database &m_database;
    QString m_savepoint; // empty outside a RequestWrites
    bool m_done = false;
};

// Every write the calling thread makes while it lives, as one transaction: so a
// request that fails halfway leaves nothing of what it began. The transaction
// starts at the first write (BEGIN IMMEDIATE), so work that only reads takes no
// lock; keep slow work such as hashing before the first write. Destroyed
// without commit(), it rolls every write back. One per thread at a time; a
// second one while the first is open is part of the first.
class RequestWrites
{
public:
    explicit RequestWrites(const Database &database);
    ~RequestWrites();
    RequestWrites(const RequestWrites &) = delete;
    RequestWrites &operator=(const RequestWrites &) = delete;

    // Commits what was written, then runs the afterCommit work.
    void commit();

private:
    void close();

    const Database &m_database;
    std::unique_ptr<Database::OpenWrites> m_writes; // none for one inside another
};

// Seconds since the epoch; every timestamp the server stores.
qint64 nowSeconds();

// A stored timestamp as the ISO 8601 UTC text the JSON answers carry.
QString isoTime(qint64 seconds);
