#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <list>
#include <memory>

// The prepared statements of one connection, kept by their SQL text, so a
// statement run again skips SQLite's parse and plan. At most `capacity` are
// kept, the least recently used dropped first.
//
// A kept statement is lent for one run at a time: the query handed out holds
// it until the caller lets go of that query, then the statement is reset (its
// read snapshot released) and its bound values cleared. While a caller still
// holds the rows of a text, the same text runs on a statement of its own.
//
// A statement that changes the schema (a migration's CREATE, ALTER or DROP),
// or a rollback that may undo one, drops every kept statement: SQLite would
// prepare them anew by itself, but Qt sizes a row by the columns a statement
// had before, and "SELECT *" may have gained some. (A schema changed by
// another connection is beyond Qt's driver even for a fresh statement: it is
// prepared against the schema this connection last read. The server changes
// its schema only while it opens its database.)
class StatementCache
{
public:
    static constexpr qsizetype defaultCapacity = 64;

    explicit StatementCache(qsizetype capacity = defaultCapacity);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Binds the values in order and runs sql; a statement not kept yet is
    // prepared on what connection answers, the same connection every time.
    // Throws DatabaseError on failure.
    QSqlQuery run(const QString &sql, const QVariantList &values,
        const std::function<QSqlDatabase()> &connection);

    // Statements kept now, lent ones included.
    qsizetype size() const { return qsizetype(m_order.size()); }

    struct Slot;

private:
    using Order = std::list<std::shared_ptr<Slot>>;

    static std::shared_ptr<Slot> prepare(
        const QString &sql, qsizetype parameters, const QSqlDatabase &connection);
    QSqlQuery lend(const std::shared_ptr<Slot> &slot, const QVariantList &values);
    void keep(std::shared_ptr<Slot> slot);
    void forgetAll();

    qsizetype m_capacity;
    Order m_order; // most recently used first
    QHash<QString, Order::iterator> m_bySql;
    qint64 m_keptForSchema = -1;
};
