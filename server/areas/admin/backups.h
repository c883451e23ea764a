#pragma once

#include <QJsonObject>
#include <QString>

class Database;

// Copies of the server's own database in "<data dir>/backups", made with
// SQLite's VACUUM INTO (a consistent snapshot while requests go on) and each
// checked afterwards with PRAGMA integrity_check on the copy. The copies hold
// what the database holds, hashed tokens and TOTP secrets included, so the
// folder and its files are the owner's alone. The newest keptCopies stay.
class Backups
{
public:
    static constexpr int keptCopies = 5;

    // intervalSeconds: how often a copy is due; 0 makes none by schedule.
    Backups(const Database &database, QString dataDir, qint64 intervalSeconds);

    // Makes a copy; answers its id. Throws TaskFailure ("io") when it cannot.
    // Never inside a transaction (VACUUM cannot run in one).
    QString create() const;
    // Checks the copy and records what the check found; throws TaskFailure
    // ("not_found", "integrity") when the copy is gone or damaged.
    void verify(const QString &id) const;
    // Whether a scheduled copy is due: none was made within the interval.
    bool isDue() const;
    // Removes all but the newest keptCopies, rows and files.
    void prune() const;

    // {"status", "backup_count", "secrets_included", "verified", "warnings",
    // "latest_age_hours", "latest_created_at", "database", "latest_id"}.
    QJsonObject status() const;
    // "missing", "failed", "stale", "verified" or "ok" (made, not yet checked).
    QString state() const;

private:
    QString folder() const;

    const Database &m_database;
    QString m_dataDir;
    qint64 m_intervalSeconds;
};
