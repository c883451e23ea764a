// A request that only reads writes nothing: it answers while another process
// holds the database's write lock and leaves the database as it was. The one
// write an authenticated read may make, moving its session's last-seen time,
// comes at most once per interval (a minute unless the server is told
// otherwise), and skipping it never lets an ended session or an expired token
// through.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// A connection of the test's own to the server's database file.
class SideConnection
{
public:
    explicit SideConnection(const QString &dataDir)
        : m_name(QStringLiteral("side-%1").arg(quintptr(this)))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(dataDir + QStringLiteral("/velunt-devserver.sqlite"));
        database.open();
    }
    ~SideConnection() { QSqlDatabase::removeDatabase(m_name); }

    // Runs a statement; its first value, or an invalid one on failure.
    QVariant run(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return {};
        }
        return query.next() ? query.value(0) : QVariant(true);
    }

private:
    QString m_name;
};

QDateTime lastSeen(ApiClient &api, const QString &token)
{
    const Reply devices = api.get(QStringLiteral("/profile/devices"), token);
    for (const QJsonValue &device : devices.array()) {
        if (device.toObject().value(QStringLiteral("current")).toBool())
            return QDateTime::fromString(
                device.toObject().value(QStringLiteral("last_seen_at")).toString(), Qt::ISODate);
    }
    return {};
}

} // namespace

class ReadRequestsTest : public QObject
{
    Q_OBJECT

private:
    TestAccount newAccount(DevServerProcess &server)
    {
        m_api.setBaseUrl(server.baseUrl());
        return m_api.registerAccount(QStringLiteral("reader%1@reads.test").arg(++m_accounts));
    }

    // The reads a signed-in client makes most.
    void readEverywhere(const QString &token)
    {
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_api.get(QStringLiteral("/auth/me"), token).status, 200);
            QCOMPARE(m_api.get(QStringLiteral("/profile/devices"), token).status, 200);
            QCOMPARE(m_api.get(QStringLiteral("/chats"), token).status, 200);
        }
    }

private slots:
    void readsWriteNothingAndWaitForNoWriter()
    {
        DevServerProcess server;
        QVERIFY(server.start());
        const TestAccount account = newAccount(server);
        QVERIFY(!account.accessToken.isEmpty());
        SideConnection side(server.dataDir());

        const QVariant before = side.run(QStringLiteral("PRAGMA data_version"));
        readEverywhere(account.accessToken);
        QCOMPARE(side.run(QStringLiteral("PRAGMA data_version")), before);

        // A writer elsewhere holds the lock; SQLite would keep a second writer
        // waiting for it (ten seconds, then a failure).
        QVERIFY(side.run(QStringLiteral("BEGIN IMMEDIATE")).isValid());
        QElapsedTimer timer;
        timer.start();
        readEverywhere(account.accessToken);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(side.run(QStringLiteral("ROLLBACK")).isValid());
    }

    void lastSeenMovesOncePerInterval_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a minute by default") << QStringList() << false;
        QTest::newRow("an interval of one second")
            << QStringList { QStringLiteral("--last-seen-interval"), QStringLiteral("1") } << true;
    }

    void lastSeenMovesOncePerInterval()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, moves);
        DevServerProcess server(arguments);
        QVERIFY(server.start());
        const TestAccount account = newAccount(server);
        const QDateTime first = lastSeen(m_api, account.accessToken);
        QVERIFY(first.isValid());
        QThread::msleep(2100);
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), account.accessToken).status, 200);
        const QDateTime later = lastSeen(m_api, account.accessToken);
        QCOMPARE(later > first, moves);
        QVERIFY(later >= first);
    }

    // Between two moves of the last-seen time nothing is written, so the
    // checks of the session and of the token must stand on their own.
    void endedSessionsAndExpiredTokensAreStillRefused()
    {
        DevServerProcess server({ QStringLiteral("--access-token-ttl"), QStringLiteral("2") });
        QVERIFY(server.start());
        const TestAccount signedOut = newAccount(server);
        const TestAccount expiring = newAccount(server);
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), signedOut.accessToken).status, 200);
        QCOMPARE(m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, signedOut.accessToken)
                     .status,
            200);
        const Reply ended = m_api.get(QStringLiteral("/auth/me"), signedOut.accessToken);
        QCOMPARE(ended.status, 401);
        QCOMPARE(ended.detailCode(), QStringLiteral("not_authenticated"));

        QThread::msleep(3100);
        const Reply expired = m_api.get(QStringLiteral("/auth/me"), expiring.accessToken);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.detailCode(), QStringLiteral("token_expired"));
    }

private:
    ApiClient m_api;
    int m_accounts = 0;
};

QTEST_GUILESS_MAIN(ReadRequestsTest)
#include "tst_read_requests.moc"
