#include "storage/database.h"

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

// Version 1: accounts, sessions, e-mail codes and the primary content.
QStringList accountsAndContent()
{
    return {
        QStringLiteral("CREATE TABLE users ("
                       " id TEXT PRIMARY KEY,"
                       " email TEXT NOT NULL UNIQUE,"
                       " password_hash TEXT NOT NULL,"
                       " username TEXT,"
                       " username_key TEXT UNIQUE,"
                       " first_name TEXT,"
                       " last_name TEXT,"
                       " language TEXT NOT NULL DEFAULT 'ru',"
                       " admin_level INTEGER NOT NULL DEFAULT 0,"
                       " admin_prefix_visible INTEGER NOT NULL DEFAULT 0,"
                       " two_factor_enabled INTEGER NOT NULL DEFAULT 0,"
                       " subscription_tier TEXT NOT NULL DEFAULT 'free',"
                       " subscription_prefix_visible INTEGER NOT NULL DEFAULT 0,"
                       " privacy_settings TEXT,"
                       " avatar_path TEXT,"
                       " bio TEXT,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE device_sessions ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " device_id TEXT NOT NULL,"
                       " created_at INTEGER NOT NULL,"
                       " last_seen_at INTEGER NOT NULL,"
                       " revoked_at INTEGER)"),
        QStringLiteral("CREATE INDEX device_sessions_user ON device_sessions(user_id)"),
        QStringLiteral("CREATE TABLE token_pairs ("
                       " session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE,"
                       " access_hash TEXT NOT NULL UNIQUE,"
                       " refresh_hash TEXT NOT NULL UNIQUE,"
                       " access_expires_at INTEGER NOT NULL,"
                       " refresh_expires_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE email_codes ("
                       " email TEXT NOT NULL,"
                       " purpose TEXT NOT NULL,"
                       " code_hash TEXT NOT NULL,"
                       " sent_at INTEGER NOT NULL,"
                       " expires_at INTEGER NOT NULL,"
                       " wrong_attempts INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (email, purpose))"),
        QStringLiteral("CREATE TABLE email_code_requests ("
                       " email TEXT NOT NULL,"
                       " purpose TEXT NOT NULL,"
                       " requested_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX email_code_requests_key"
                       " ON email_code_requests(email, purpose, requested_at)"),
        QStringLiteral("CREATE TABLE login_failures ("
                       " email TEXT PRIMARY KEY,"
                       " failures INTEGER NOT NULL,"
                       " last_failure_at INTEGER NOT NULL)"),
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
        QStringLiteral("CREATE TABLE exchange_posts ("
                       " id TEXT PRIMARY KEY,"
                       " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " asset_id TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " description TEXT NOT NULL DEFAULT '',"
                       " file_type TEXT NOT NULL,"
                       " views INTEGER NOT NULL DEFAULT 0,"
                       " likes INTEGER NOT NULL DEFAULT 0,"
                       " dislikes INTEGER NOT NULL DEFAULT 0,"
                       " tags TEXT NOT NULL DEFAULT '[]',"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " created_at INTEGER NOT NULL)"),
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
        QStringLiteral("CREATE TABLE forum_categories ("
                       " id TEXT PRIMARY KEY,"
                       " title TEXT NOT NULL,"
                       " position INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE forum_topics ("
                       " id TEXT PRIMARY KEY,"
                       " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " category TEXT NOT NULL REFERENCES forum_categories(id),"
                       " title TEXT NOT NULL,"
                       " body TEXT NOT NULL DEFAULT '',"
                       " tags TEXT NOT NULL DEFAULT '[]',"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " status TEXT NOT NULL DEFAULT 'open',"
                       " moderation_status TEXT NOT NULL DEFAULT 'ready',"
                       " reaction_counts TEXT NOT NULL DEFAULT '{}',"
                       " post_count INTEGER NOT NULL DEFAULT 0,"
                       " subscription_count INTEGER NOT NULL DEFAULT 0,"
                       " report_count INTEGER NOT NULL DEFAULT 0,"
                       " view_count INTEGER NOT NULL DEFAULT 0,"
                       " pinned INTEGER NOT NULL DEFAULT 0,"
                       " locked INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL,"
                       " last_post_at INTEGER)"),
        QStringLiteral("CREATE INDEX forum_topics_category ON forum_topics(category)"),
    };
}

// Version 2: second factors, chats, messages and notifications.
QStringList chatsAndSecondFactors()
{
    return {
        // Second factors: the TOTP secret (Base32) and the last time step a
        // code was accepted for, so no code works twice.
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_secret TEXT"),
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_last_step INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE TABLE email_code_lockouts ("
                       " email TEXT PRIMARY KEY,"
                       " locked_until INTEGER NOT NULL)"),
        // activity: the sequence number of the chat's last message, or of the
        // last message anywhere when the chat was created; orders the chat list.
        QStringLiteral("CREATE TABLE chats ("
                       " id TEXT PRIMARY KEY,"
                       " kind TEXT NOT NULL,"
                       " title TEXT NOT NULL DEFAULT '',"
                       " seed_key TEXT UNIQUE,"
                       " activity INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE chat_members ("
                       " chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " last_read_seq INTEGER NOT NULL DEFAULT 0,"
                       " last_read_message_id TEXT,"
                       " last_read_at INTEGER,"
                       " joined_at INTEGER NOT NULL,"
                       " PRIMARY KEY (chat_id, user_id))"),
        QStringLiteral("CREATE INDEX chat_members_user ON chat_members(user_id)"),
        // sender_id has no reference: service messages come from "velunt".
        QStringLiteral("CREATE TABLE messages ("
                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " id TEXT NOT NULL UNIQUE,"
                       " chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,"
                       " sender_id TEXT NOT NULL,"
                       " plain_text TEXT NOT NULL,"
                       " blocks TEXT NOT NULL,"
                       " rich_ranges TEXT NOT NULL,"
                       " attachments TEXT NOT NULL,"
                       " reply_to_message_id TEXT,"
                       " forwarded_from_message_id TEXT,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX messages_chat ON messages(chat_id, seq)"),
        QStringLiteral("CREATE TABLE notifications ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " kind TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " body TEXT NOT NULL,"
                       " payload TEXT NOT NULL,"
                       " chat_id TEXT,"
                       " read_at INTEGER,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX notifications_user ON notifications(user_id, read_at, chat_id)"),
    };
}

// Version 3: refresh tokens already spent, kept until they would have expired, so
// one presented again is recognised as reuse.
QStringList spentRefreshTokens()
{
    return {
        QStringLiteral("CREATE TABLE spent_refresh_tokens ("
                       " refresh_hash TEXT PRIMARY KEY,"
                       " session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE,"
                       " expires_at INTEGER NOT NULL)"),
    };
}

// Version 4: what the security center shows of device sessions, the security
// events, and a TOTP enrolment waiting for its first code.
QStringList deviceSecurity()
{
    return {
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN ip_address TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN user_agent TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN risk_level TEXT NOT NULL DEFAULT 'normal'"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN risk_reasons TEXT NOT NULL DEFAULT '[]'"),
        QStringLiteral("ALTER TABLE device_sessions ADD COLUMN revoked_reason TEXT"),
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_pending_secret TEXT"),
        QStringLiteral("CREATE TABLE security_events ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " session_id TEXT,"
                       " event_type TEXT NOT NULL,"
                       " severity TEXT NOT NULL,"
                       " ip_prefix TEXT NOT NULL DEFAULT '',"
                       " user_agent TEXT NOT NULL DEFAULT '',"
                       " acknowledged INTEGER NOT NULL DEFAULT 0,"
                       " seq INTEGER NOT NULL,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX security_events_user ON security_events(user_id, seq)"),
    };
}

// Each entry brings the schema from version N to N + 1; entries are never edited
// once released, only appended.
const QList<QStringList> &migrations()
{
    static const QList<QStringList> steps { accountsAndContent(), chatsAndSecondFactors(),
        spentRefreshTokens(), deviceSecurity() };
    return steps;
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

bool Database::open(const QString &dataDir, QString *error)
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
        migrate();
    } catch (const DatabaseError &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        keepPrivate(m_path + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Database::migrate()
{
    const qint64 applied = scalar(QStringLiteral("PRAGMA user_version"));
    const QList<QStringList> &steps = migrations();
    for (qsizetype version = applied; version < steps.size(); ++version) {
        Transaction transaction(*this);
        for (const QString &statement : steps[version])
            exec(statement);
        exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        transaction.commit();
    }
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
