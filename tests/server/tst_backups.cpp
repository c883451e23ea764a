// Backups of the server's database over loopback HTTP: a copy is made at
// start when none is recent and checked by a worker with PRAGMA integrity_check
// on the copy itself; a copy damaged on disk fails its check and the status
// says so; old copies are pruned; the files are the owner's alone.
#include "admin_requests.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace AdminRequests;

// Drives a dev server over HTTP and looks at the same server's data folder on disk, so each claim
// in a status answer can be held against real files. Qt Test runs the slots in declared order, and
// the first three tests share one server whose copies pile up: the first needs to find exactly
// one, the second adds two more, the third adds seven. The last two start servers of their own
// with the interval at 0. Copies are made on demand through a test route that answers once the
// task has ended, while the check may finish later and is therefore polled for.
class BackupsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aCopyIsMadeAtStartAndChecked();
    void aDamagedCopyFailsItsCheck();
    void onlyTheNewestCopiesAreKept();
    void withoutAScheduleNoneIsMissingUntilOneIsMade();
    void aCopyOlderThanADayIsStale();

private:
    // Asks the server afresh on each call, which is what lets waitUntil poll it. The client and
    // account are parameters because the last two tests talk to servers of their own.
    QJsonObject status(ApiClient &api, const TestAccount &staff)
    {
        return api.get(QStringLiteral("/admin/backups/status"), staff.accessToken).object();
    }
    QString backupFolder() const { return m_server.dataDir() + QStringLiteral("/backups"); }
    QString makeBackup();

    // No --backup-interval-hours is given, so the server's default schedule applies and makes the
    // copy at start that the first test waits for.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    TestAccount m_operator;
};

// Qt Test runs this before the tests and skips them all if it fails, so they may rely on a running
// server and a usable token.
void BackupsTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_operator = staffAccount(m_api, QStringLiteral("operator@backups.test"), 2);
    QVERIFY(!m_operator.accessToken.isEmpty());
}

// Returns the new copy's id, or an empty string when the answer carries none. An unfinished task
// only warns here: QVERIFY returns without a value, so it can't be used in a function that returns
// one, and callers judge the id themselves.
QString BackupsTest::makeBackup()
{
    const Reply made = m_api.post(QStringLiteral("/test/backups"), QJsonObject {});
    if (made.object().value(QStringLiteral("status")) != QLatin1String("done"))
        qWarning("the backup task ended %d %s", made.status,
            qPrintable(made.object().value(QStringLiteral("status")).toString()));
    return made.object().value(QStringLiteral("backup_id")).toString();
}

void BackupsTest::aCopyIsMadeAtStartAndChecked()
{
    // The copy and its check are separate steps, so the status may be something else for a while
    // before it turns to verified.
    QVERIFY(waitUntil([&] {
        return status(m_api, m_operator).value(QStringLiteral("status"))
            == QLatin1String("verified");
    }));
    const QJsonObject backups = status(m_api, m_operator);
    QCOMPARE(backups.value(QStringLiteral("backup_count")).toInt(), 1);
    QCOMPARE(backups.value(QStringLiteral("verified")), QJsonValue(true));
    QCOMPARE(backups.value(QStringLiteral("secrets_included")), QJsonValue(true));
    QCOMPARE(backups.value(QStringLiteral("database")).toString(),
        QStringLiteral("velunt-devserver.sqlite"));
    QVERIFY(backups.value(QStringLiteral("latest_age_hours")).toDouble(-1) >= 0);
    QVERIFY(backups.value(QStringLiteral("latest_age_hours")).toDouble(-1) < 0.1);
    QVERIFY(!backups.value(QStringLiteral("latest_created_at")).toString().isEmpty());
    QVERIFY(!backups.value(QStringLiteral("latest_id")).toString().isEmpty());
    QCOMPARE(backups.value(QStringLiteral("warnings")).toArray(),
        QJsonArray { QStringLiteral("Backups hold hashed tokens and TOTP secrets") });

    const QDir folder(backupFolder());
    const QStringList files = folder.entryList(QDir::Files);
    // Exactly one file also means that no journal or WAL file was left beside the copy.
    QCOMPARE(files.size(), 1);
    // Qt keeps separate bits for owner, user, group and others; the mask 0x0777 drops the owner
    // digit. 0x0700 is then read, write and enter for the user alone, and 0x0600 below is read and
    // write without execute.
    QCOMPARE(QFileInfo(folder.path()).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    const QString copy = folder.filePath(files.first());
    QCOMPARE(QFileInfo(copy).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    // A real copy of the database: the tables and the worker queue's own rows.
    {
        // A named connection leaves the default one alone. The inner block destroys the query and
        // the handle before removeDatabase, which otherwise warns that the connection is still in
        // use.
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        database.setDatabaseName(copy);
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM worker_tasks")));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toInt() >= 1);
        // Only the table's presence matters here, so the count itself is not compared.
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM users")));
        QVERIFY(query.next());
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
}

void BackupsTest::aDamagedCopyFailsItsCheck()
{
    const QString id = makeBackup();
    QVERIFY(!id.isEmpty());
    // The copy's first check has to be over before the file is damaged, or that check could meet
    // the damage instead of the one asked for below.
    QVERIFY(waitUntil([&] {
        return status(m_api, m_operator).value(QStringLiteral("status"))
            == QLatin1String("verified");
    }));
    QCOMPARE(status(m_api, m_operator).value(QStringLiteral("latest_id")).toString(), id);
    // The copy's pages after the first overwritten, as a failing disk might.
    const QStringList files
        = QDir(backupFolder())
              .entryList({ QStringLiteral("*-%1.sqlite").arg(id.left(8)) }, QDir::Files);
    // The file name ends in the first eight characters of the id: an id starting 1a2b3c4d is found
    // by *-1a2b3c4d.sqlite. One match is required before first() is used.
    QCOMPARE(files.size(), 1);
    QFile copy(QDir(backupFolder()).filePath(files.first()));
    // ReadWrite keeps the existing content, whereas WriteOnly alone would empty the file.
    QVERIFY(copy.open(QIODevice::ReadWrite));
    QVERIFY(copy.size() > 8192);
    // The first 4096 bytes hold SQLite's header and stay intact, and the length does not change:
    // in a file of 40960 bytes, 36864 are overwritten. The size check above ensures that more than
    // 4096 are.
    copy.seek(4096);
    copy.write(QByteArray(copy.size() - 4096, '\x5a'));
    copy.close();

    const Reply check = m_api.post(QStringLiteral("/test/backups/verify"),
        QJsonObject { { QStringLiteral("backup_id"), id } });
    QCOMPARE(check.object().value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    const QJsonObject backups = status(m_api, m_operator);
    QCOMPARE(backups.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    QCOMPARE(backups.value(QStringLiteral("verified")), QJsonValue(false));
    // Only the start is compared, because the text after the colon depends on what the check
    // found.
    QVERIFY(backups.value(QStringLiteral("warnings"))
                .toArray()
                .first()
                .toString()
                .startsWith(QStringLiteral("The latest backup failed its integrity check: ")));

    // The failed check is a blocked failure of its own category.
    const QJsonObject summary = workerSummary(m_api, m_operator);
    // Without this flag the loop would pass when no integrity group is reported at all.
    bool grouped = false;
    for (const QJsonValue &value : summary.value(QStringLiteral("diagnostics"))
                                       .toObject()
                                       .value(QStringLiteral("groups"))
                                       .toArray()) {
        const QJsonObject group = value.toObject();
        if (group.value(QStringLiteral("category")) != QLatin1String("integrity"))
            continue;
        grouped = true;
        QCOMPARE(group.value(QStringLiteral("recoverable")), QJsonValue(false));
        // The whole object is compared, so a second failed check on the shared server before this
        // point would break the test.
        QCOMPARE(group.value(QStringLiteral("kinds")).toObject(),
            QJsonObject({ { QStringLiteral("backup_verify"), 1 } }));
        QVERIFY(group.value(QStringLiteral("sample_error")).toString().contains(id));
    }
    QVERIFY(grouped);

    // A good copy made after it is the latest again.
    makeBackup();
    // The status follows the latest copy, so the damaged one no longer decides it although it may
    // still be on disk.
    QVERIFY(waitUntil([&] {
        return status(m_api, m_operator).value(QStringLiteral("status"))
            == QLatin1String("verified");
    }));
}

void BackupsTest::onlyTheNewestCopiesAreKept()
{
    QStringList made;
    // Seven is more than the five that are kept, so pruning must happen whatever the earlier tests
    // left. Nothing is waited for afterwards: old copies must be gone once the last call has
    // answered.
    for (int i = 0; i < 7; ++i)
        made.append(makeBackup());
    const QJsonObject backups = status(m_api, m_operator);
    QCOMPARE(backups.value(QStringLiteral("backup_count")).toInt(), 5);
    QCOMPARE(backups.value(QStringLiteral("latest_id")).toString(), made.last());
    // The files are counted as well as the status's own figure, so a record dropped without its
    // file would show.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 5);
}

void BackupsTest::withoutAScheduleNoneIsMissingUntilOneIsMade()
{
    DevServerProcess server { { QStringLiteral("--test-mode"),
        QStringLiteral("--backup-interval-hours"), QStringLiteral("0") } };
    QVERIFY2(server.start(), qPrintable(server.output()));
    ApiClient api;
    api.setBaseUrl(server.baseUrl());
    const TestAccount staff = staffAccount(api, QStringLiteral("night@backups.test"), 2);
    QJsonObject backups = status(api, staff);
    QCOMPARE(backups.value(QStringLiteral("status")).toString(), QStringLiteral("missing"));
    QCOMPARE(backups.value(QStringLiteral("backup_count")).toInt(), 0);
    QCOMPARE(backups.value(QStringLiteral("verified")), QJsonValue(false));
    // Null, not 0, which would read as a copy made just now.
    QCOMPARE(backups.value(QStringLiteral("latest_age_hours")), QJsonValue(QJsonValue::Null));
    QCOMPARE(backups.value(QStringLiteral("warnings")).toArray(),
        QJsonArray { QStringLiteral("No backup has been made yet") });

    const Reply made = api.post(QStringLiteral("/test/backups"), QJsonObject {});
    QCOMPARE(made.object().value(QStringLiteral("status")).toString(), QStringLiteral("done"));
    backups = status(api, staff);
    QCOMPARE(backups.value(QStringLiteral("backup_count")).toInt(), 1);
    // Both answers are right at this moment, as the worker may or may not have finished the check;
    // the wait below settles it.
    QVERIFY(QStringList({ QStringLiteral("ok"), QStringLiteral("verified") })
                .contains(backups.value(QStringLiteral("status")).toString()));
    QVERIFY(waitUntil(
        [&] { return status(api, staff).value(QStringLiteral("verified")) == QJsonValue(true); }));
}

// Without a schedule a copy counts as stale after a day: one made, then aged
// in the stopped server's database, is stale at the next start.
void BackupsTest::aCopyOlderThanADayIsStale()
{
    DevServerProcess server { { QStringLiteral("--test-mode"),
        QStringLiteral("--backup-interval-hours"), QStringLiteral("0") } };
    QVERIFY2(server.start(), qPrintable(server.output()));
    ApiClient api;
    api.setBaseUrl(server.baseUrl());
    const TestAccount staff = staffAccount(api, QStringLiteral("aged@backups.test"), 2);
    QCOMPARE(api.post(QStringLiteral("/test/backups"), QJsonObject {})
                 .object()
                 .value(QStringLiteral("status"))
                 .toString(),
        QStringLiteral("done"));
    // The check must be done before the stop, since the copy is expected to be verified still
    // after the restart.
    QVERIFY(waitUntil(
        [&] { return status(api, staff).value(QStringLiteral("verified")) == QJsonValue(true); }));
    // Stopped first so that the server is not using the database while the test writes to it.
    server.stop();
    {
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("aged"));
        database.setDatabaseName(server.dataDir() + QStringLiteral("/velunt-devserver.sqlite"));
        QVERIFY(database.open());
        QSqlQuery query(database);
        // 25 * 3600 is 90000 seconds, one hour past the limit of a day. The update has no WHERE
        // clause and so ages every recorded copy.
        QVERIFY(query.exec(
            QStringLiteral("UPDATE database_backups SET created_at = created_at - 25 * 3600")));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("aged"));
    QVERIFY2(server.start(), qPrintable(server.output()));
    // The address is read again after the new start, while the account and its token from before
    // the stop are kept.
    api.setBaseUrl(server.baseUrl());
    const QJsonObject backups = status(api, staff);
    QCOMPARE(backups.value(QStringLiteral("status")).toString(), QStringLiteral("stale"));
    QCOMPARE(backups.value(QStringLiteral("verified")), QJsonValue(true));
    // Some time has passed on top of the 25 hours taken off, so the age is a little above 25; the
    // warning gives it in whole hours.
    QVERIFY(backups.value(QStringLiteral("latest_age_hours")).toDouble() >= 25);
    QCOMPARE(backups.value(QStringLiteral("warnings")).toArray().first().toString(),
        QStringLiteral("The latest backup is 25 hours old"));
}

QTEST_MAIN(BackupsTest)
#include "tst_backups.moc"
