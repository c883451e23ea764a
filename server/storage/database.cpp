#include "storage/database.h"

#include "storage/migrations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <QThread>

namespace {

void keepPrivate(const QString &path, QFileDevice::Permissions permissions)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, permissions);
}

} // namespace

Database::Database()
    : m_connectionPrefix(QStringLiteral("velunt-devserver-%1-").arg(quintptr(this)))
{ }

Database::~Database()
{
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
    QSqlQuery query(connection());
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text().toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    return query;
}

std::optional<QSqlRecord> Database::first(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    QSqlRecord row = query.record();
    query.finish();
    return row;
}

qint64 Database::scalar(const QString &sql, const QVariantList &values) const
{
    const std::optional<QSqlRecord> row = first(sql, values);
    return row ? row->value(0).toLongLong() : 0;
}

QSqlDatabase Database::connection() const
{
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
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return connection;
}

void Database::closeThreadConnection() const
{
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    {
        QSqlDatabase connection = QSqlDatabase::database(name, false);
        if (!connection.isValid())
            return;
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    const std::lock_guard lock(m_mutex);
    m_connectionNames.removeAll(name);
}

Transaction::Transaction(const Database &database)
    : m_database(database)
{
    m_database.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_database.exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &) {
        // Nothing was written that a rollback could undo.
    }
}

void Transaction::commit()
{
    m_database.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString isoTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}
