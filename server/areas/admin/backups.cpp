/*
 * Makes copies of the live SQLite database, checks them, drops old ones and reports their state. A
 * copy is a file in the backups folder plus a row in database_backups, and the other methods find
 * copies through the rows, not by listing the folder. create() returns the id that verify() takes,
 * isDue() tells whether the schedule wants a new copy, and prune() keeps the newest keptCopies.
 * The methods do not start one another; running them in order is up to the caller.
 */
#include "areas/admin/backups.h"

#include "areas/admin/task_failure.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlError>

#include <cmath>

namespace {

// Only the name that status() reports; create() spells out the names of the copies itself.
const QString databaseName = QStringLiteral("velunt-devserver.sqlite");
// A copy counts as stale once it is older than this many intervals (or a day
// without a schedule).
constexpr qint64 staleIntervals = 2;
constexpr qint64 staleWithoutSchedule = 24 * 60 * 60;

constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit too, or its owner could not reach the files inside.
constexpr auto ownerOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The outcome of PRAGMA integrity_check on the file: empty when it is sound.
QString integrityProblem(const QString &path)
{
    // Qt keeps connections in a process-wide list by name, and adding a name twice replaces the
    // first connection, so every check takes a fresh one.
    const QString name = QStringLiteral("velunt-backup-check-") + Secrets::newId();
    QString problem;
    {
        // The inner block destroys the connection object and its query before removeDatabase()
        // runs; Qt requires that no use of the connection is left by then.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        copy.setDatabaseName(path);
        // Read-only, so the check cannot alter the copy, nor create an empty database where the
        // file is missing.
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!copy.open()) {
            problem = copy.lastError().text();
        } else {
            QSqlQuery check(copy);
            if (!check.exec(QStringLiteral("PRAGMA integrity_check")))
                problem = check.lastError().text();
            // A sound file answers with the single row "ok". Otherwise rows describe problems, and
            // the loop stops at the first.
            while (problem.isEmpty() && check.next()) {
                if (check.value(0).toString() != QLatin1String("ok"))
                    problem = check.value(0).toString();
            }
            // Without this, a check that returned no row would leave the problem empty and count
            // as sound.
            if (problem.isEmpty() && check.at() == QSql::BeforeFirstRow)
                problem = QStringLiteral("the check answered nothing");
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem.left(300);
}

} // namespace

// An interval of 0 or less means there is no schedule: isDue() is then false, and state() falls
// back to the one-day limit.
Backups::Backups(const Database &database, QString dataDir, qint64 intervalSeconds)
    : m_database(database)
    , m_dataDir(std::move(dataDir))
    , m_intervalSeconds(intervalSeconds)
{ }

QString Backups::folder() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("backups"));
}

QString Backups::create() const
{
    // The rights are set on every run, not just when the folder is new, and no copy is written if
    // that fails.
    if (!QDir().mkpath(folder()) || !QFile::setPermissions(folder(), ownerOnlyFolder))
        throw TaskFailure::io(QStringLiteral("cannot prepare the backup folder"));
    const qint64 now = nowSeconds();
    const QString id = Secrets::newId();
    // With now = 0 and an id starting with 1a2b3c4d this gives
    // velunt-devserver-19700101T000000Z-1a2b3c4d.sqlite. The part of the id keeps copies of the
    // same second apart.
    const QString fileName = QStringLiteral("velunt-devserver-%1-%2.sqlite")
                                 .arg(QDateTime::fromSecsSinceEpoch(now, Qt::UTC)
                                          .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                                     id.left(8));
    const QString path = QDir(folder()).filePath(fileName);
    try {
        // VACUUM INTO writes a consistent copy while the database stays open. SQLite refuses it
        // inside a transaction, so the caller must not have one open on this connection.
        m_database.exec(QStringLiteral("VACUUM INTO ?"), { path });
    } catch (const DatabaseError &failure) {
        // A failed copy may leave part of a file behind, and without a row prune() would never
        // find it.
        QFile::remove(path);
        throw TaskFailure::io(
            QStringLiteral("the copy failed: %1").arg(QString::fromUtf8(failure.what())));
    }
    QFile::setPermissions(path, ownerOnlyFile);
    // The row comes only after the copy has succeeded, so no row is made for a failed one.
    m_database.exec(QStringLiteral("INSERT INTO database_backups (id, file_name, size_bytes,"
                                   " created_at) VALUES (?, ?, ?, ?)"),
        { id, fileName, QFileInfo(path).size(), now });
    return id;
}

void Backups::verify(const QString &id) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT file_name FROM database_backups WHERE id = ?"), { id });
    if (!row)
        throw TaskFailure::notFound(QStringLiteral("no backup %1").arg(id));
    const QString path = QDir(folder()).filePath(row->value(0).toString());
    // A row whose file is gone counts as a failed check, unlike an unknown id, which is refused
    // above with nothing stored.
    const QString problem = QFileInfo::exists(path) ? integrityProblem(path)
                                                    : QStringLiteral("the copy's file is gone");
    // The outcome is stored before the throw below. On success the empty text also clears the
    // error of an earlier failed check.
    m_database.exec(QStringLiteral("UPDATE database_backups SET verification = ?,"
                                   " verified_at = ?, verify_error = ? WHERE id = ?"),
        { problem.isEmpty() ? QStringLiteral("verified") : QStringLiteral("failed"), nowSeconds(),
            problem.isEmpty() ? QStringLiteral("") : problem, id });
    if (!problem.isEmpty())
        throw TaskFailure::integrity(QStringLiteral("backup %1: %2").arg(id, problem));
}

bool Backups::isDue() const
{
    if (m_intervalSeconds <= 0)
        return false;
    // Due when no copy is younger than the interval, so also when there is none at all. With 3600
    // seconds, a copy 3599 seconds old holds the next one back and one of exactly 3600 does not.
    return m_database.scalar(
               QStringLiteral("SELECT COUNT(*) FROM database_backups WHERE created_at > ?"),
               { nowSeconds() - m_intervalSeconds })
        == 0;
}

void Backups::prune() const
{
    // SQLite takes OFFSET only after a LIMIT, and -1 means no limit, so this yields every row past
    // the newest keptCopies. The rowid orders copies of the same second.
    QSqlQuery old
        = m_database.exec(QStringLiteral("SELECT id, file_name FROM database_backups"
                                         " ORDER BY created_at DESC, rowid DESC LIMIT -1 OFFSET ?"),
            { keptCopies });
    // Collected first, so the deletes do not run while the query is still reading the same table.
    QList<std::pair<QString, QString>> gone;
    while (old.next())
        gone.append({ old.value(0).toString(), old.value(1).toString() });
    for (const auto &[id, fileName] : std::as_const(gone)) {
        // The row goes first: if this throws, the file is still there for it.
        m_database.exec(QStringLiteral("DELETE FROM database_backups WHERE id = ?"), { id });
        QFile::remove(QDir(folder()).filePath(fileName));
    }
}

// The first match wins. A failed copy stays failed however old it is, a verified one turns stale
// with age, and ok means recent but not verified.
QString Backups::state() const
{
    const std::optional<QSqlRecord> latest
        = m_database.first(QStringLiteral("SELECT created_at, verification FROM database_backups"
                                          " ORDER BY created_at DESC, rowid DESC LIMIT 1"));
    if (!latest)
        return QStringLiteral("missing");
    const QString verification = latest->value(1).toString();
    if (verification == QLatin1String("failed"))
        return QStringLiteral("failed");
    // An interval of 21600 seconds gives a limit of 43200. A copy of exactly that age is not stale
    // yet.
    const qint64 staleAfter
        = m_intervalSeconds > 0 ? staleIntervals * m_intervalSeconds : staleWithoutSchedule;
    if (nowSeconds() - latest->value(0).toLongLong() > staleAfter)
        return QStringLiteral("stale");
    return verification == QLatin1String("verified") ? QStringLiteral("verified")
                                                     : QStringLiteral("ok");
}

QJsonObject Backups::status() const
{
    const std::optional<QSqlRecord> latest = m_database.first(
        QStringLiteral("SELECT id, created_at, verification, verify_error FROM database_backups"
                       " ORDER BY created_at DESC, rowid DESC LIMIT 1"));
    const QString overall = state();
    QJsonArray warnings;
    // The verified member comes from the row alone, so it can be true while the status says stale.
    QJsonObject answer { { QStringLiteral("status"), overall },
        { QStringLiteral("backup_count"),
            m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM database_backups")) },
        { QStringLiteral("secrets_included"), true },
        { QStringLiteral("verified"),
            latest && latest->value(2).toString() == QLatin1String("verified") },
        { QStringLiteral("database"), databaseName } };
    if (!latest) {
        warnings.append(QStringLiteral("No backup has been made yet"));
        // The three latest members are set in both branches, so a client finds the same keys with
        // or without a backup.
        answer.insert(QStringLiteral("latest_age_hours"), QJsonValue::Null);
        answer.insert(QStringLiteral("latest_created_at"), QJsonValue::Null);
        answer.insert(QStringLiteral("latest_id"), QJsonValue::Null);
    } else {
        const qint64 age = nowSeconds() - latest->value(1).toLongLong();
        // Hours with two decimals: 5000 seconds / 36 is 138.9 hundredths of an hour, rounded to
        // 139, which gives 1.39.
        answer.insert(QStringLiteral("latest_age_hours"), std::round(age / 36.0) / 100.0);
        answer.insert(QStringLiteral("latest_created_at"), isoTime(latest->value(1).toLongLong()));
        answer.insert(QStringLiteral("latest_id"), latest->value(0).toString());
        if (overall == QLatin1String("failed"))
            warnings.append(QStringLiteral("The latest backup failed its integrity check: %1")
                                .arg(latest->value(3).toString()));
        // Whole hours, rounded down: 100000 seconds reads as 27.
        if (overall == QLatin1String("stale"))
            warnings.append(QStringLiteral("The latest backup is %1 hours old").arg(age / 3600));
        // Added whenever a copy exists, so the list is not empty even when the latest one is
        // verified.
        warnings.append(QStringLiteral("Backups hold hashed tokens and TOTP secrets"));
    }
    answer.insert(QStringLiteral("warnings"), warnings);
    return answer;
}
