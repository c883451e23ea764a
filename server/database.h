#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <optional>
#include <stdexcept>

// A failed statement. The router answers it with 500; its text names the
// statement's error, never the bound values.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server's one SQLite connection. Every change is committed when its
// statement (or its Transaction) ends, so a killed server loses nothing it answered.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens "<dataDir>/velunt-devserver.sqlite", creating the folder and file when
    // needed, and applies the migrations the file has not seen yet.
    bool open(const QString &dataDir, QString *error);

    // Prepares, binds the values in order and runs; throws DatabaseError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;

    // The first row of a query, or nothing; the statement is finished before returning.
    std::optional<QSqlRecord> first(const QString &sql, const QVariantList &values = {}) const;

    // Runs a statement that reads one integer (COUNT, SUM, ...).
    qint64 scalar(const QString &sql, const QVariantList &values = {}) const;

    QSqlDatabase connection() const;

private:
    void migrate();

    QString m_connectionName;
};

// Groups several statements into one commit; rolls back unless commit() ran.
class Transaction
{
public:
    explicit Transaction(const Database &database);
    ~Transaction();
    void commit();

private:
    QSqlDatabase m_connection;
    bool m_done = false;
};

// Seconds since the epoch; every timestamp the server stores.
qint64 nowSeconds();

// A stored timestamp as the ISO 8601 UTC text the JSON answers carry.
QString isoTime(qint64 seconds);
