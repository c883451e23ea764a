// The operations consoles of staff accounts against a real velunt-devserver,
// behind a proxy that records what the client asks: level 1 asks nothing,
// level 2 reads every console and runs the queue actions but cannot change the
// storage policy, level 3 can, a refused change shows again what was held when
// it started, and a bundle is made with the administrator's own code.
#include "app/velunt_state.h"
#include "areas/auth/totp.h"
#include "server/admin_requests.h"
#include "support/counting_proxy.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

QStringList adminRequests(const CountingProxy &proxy)
{
    return proxy.requests().filter(QStringLiteral(" /api/admin/"));
}

// A code of the same shape that is not this one: each digit moved by five.
QString otherCodeThan(const QString &code)
{
    QString other;
    for (const QChar digit : code)
        other.append(QChar(u'0' + (digit.unicode() - u'0' + 5) % 10));
    return other;
}

} // namespace

class AdminConsolesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void levelOneAsksNothing();
    void levelTwoReadsEveryConsoleAndRunsTheQueueActions();
    void levelTwoCannotChangeTheStoragePolicy();
    void levelThreeChangesThePolicyAndARefusalIsTakenBack();
    void levelThreeMakesABundleWithItsOwnCode();

private:
    // A client signed in as a new account at that level; the account's
    // TOTP secret when it gets 2FA.
    std::unique_ptr<VeluntState> staffClient(int level, QByteArray *secret = nullptr);
    // Every console's refresh, awaited.
    void refreshAll(AdminStore &admin);

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    std::unique_ptr<CountingProxy> m_proxy;
    int m_accounts = 0;
};

void AdminConsolesTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_proxy = std::make_unique<CountingProxy>(m_server.port());
}

std::unique_ptr<VeluntState> AdminConsolesTest::staffClient(int level, QByteArray *secret)
{
    const QString email = QStringLiteral("staff%1@consoles.test").arg(++m_accounts);
    const TestAccount account = AdminRequests::staffAccount(m_api, email, level);
    auto state = freshState(m_proxy->baseUrl());
    runTask(state->account()->loginWithEmail(email, QString(), account.password, QString()));
    if (!state->session()->signedIn())
        qWarning("%s could not sign in", qPrintable(email));
    if (secret) {
        const Reply enabled = m_api.post(
            QStringLiteral("/test/totp"), QJsonObject { { QStringLiteral("email"), email } });
        *secret = Totp::fromBase32(enabled.object().value(QStringLiteral("secret")).toString())
                      .value_or(QByteArray());
    }
    return state;
}

void AdminConsolesTest::refreshAll(AdminStore &admin)
{
    runTask(admin.backup()->refreshBackupStatus());
    runTask(admin.incident()->refreshIncidentStatus());
    runTask(admin.audit()->refreshAuditTrail());
    runTask(admin.worker()->refreshWorkerOps());
    runTask(admin.outbox()->refreshOutboxOps());
    runTask(admin.storage()->refreshStoragePolicy());
}

void AdminConsolesTest::levelOneAsksNothing()
{
    auto state = staffClient(1);
    QCOMPARE(state->account()->adminLevel(), 1);
    AdminStore &admin = *state->admin();
    int told = 0;
    for (AdminConsole *console : admin.findChildren<AdminConsole *>())
        connect(console, &VeluntStore::changed, this, [&] { ++told; });
    QVERIFY(m_proxy->settles(300ms));
    m_proxy->clear();
    refreshAll(admin);
    runTask(admin.worker()->retryRecoverableWorkerTasks());
    runTask(admin.outbox()->wakePendingOutboxTasks());
    runTask(admin.storage()->setStorageAutoDiscover(true));
    runTask(admin.incident()->createIncidentBundle(QStringLiteral("why"), QStringLiteral("1")));
    QCOMPARE(adminRequests(*m_proxy), QStringList());
    QCOMPARE(told, 0);
}

void AdminConsolesTest::levelTwoReadsEveryConsoleAndRunsTheQueueActions()
{
    auto state = staffClient(2);
    AdminStore &admin = *state->admin();
    QVERIFY(m_proxy->settles(300ms));
    m_proxy->clear();
    refreshAll(admin);
    QCOMPARE(adminRequests(*m_proxy).size(), 6);
    for (AdminConsole *console : admin.findChildren<AdminConsole *>())
        QVERIFY2(console->notice().isEmpty(), qPrintable(console->notice()));
    // What the server really holds: its sign-ins are in the audit trail, its
    // data folder is a storage root, its start made a backup.
    QVERIFY(admin.audit()->auditTotal() > 0);
    QVERIFY(admin.storage()->storageRootsTotal() >= 1);
    QCOMPARE(admin.storage()->storageMinFreeGb(), 100.0);
    QVERIFY(
        QStringList({ QStringLiteral("ok"), QStringLiteral("verified"), QStringLiteral("missing") })
            .contains(admin.backup()->backupStatus()));

    const auto noticeAfter = [&](AdminConsole &console, QCoro::Task<> task) {
        runTask(std::move(task));
        return console.notice();
    };
    QCOMPARE(noticeAfter(*admin.worker(), admin.worker()->releaseStaleWorkerLocks()),
        QStringLiteral("Stale worker locks released"));
    QCOMPARE(noticeAfter(*admin.worker(), admin.worker()->quarantineUnrecoverableWorkerTasks()),
        QStringLiteral("Unrecoverable failed tasks moved to quarantine"));
    QCOMPARE(noticeAfter(*admin.worker(), admin.worker()->retryRecoverableWorkerTasks()),
        QStringLiteral("Recoverable failed tasks returned to retry queue"));
    QCOMPARE(noticeAfter(*admin.outbox(), admin.outbox()->releaseStaleOutboxLocks()),
        QStringLiteral("Stale realtime locks released"));
    QCOMPARE(noticeAfter(*admin.outbox(), admin.outbox()->wakePendingOutboxTasks()),
        QStringLiteral("Delayed realtime events woke up"));
    QCOMPARE(noticeAfter(*admin.outbox(), admin.outbox()->retryFailedOutboxTasks()),
        QStringLiteral("Failed realtime events returned to delivery"));
    // The actions answer their summaries: nothing is asked again after them.
    QCOMPARE(adminRequests(*m_proxy).size(), 12);

    // The six actions are the newest of the audit trail.
    runTask(admin.audit()->refreshAuditTrail());
    QStringList newest;
    for (const VeluntAuditEvent &event : admin.audit()->auditEvents().items().first(6))
        newest.append(event.action);
    QCOMPARE(newest,
        (QStringList { QStringLiteral("outbox.retry_failed"), QStringLiteral("outbox.wake_pending"),
            QStringLiteral("outbox.release_stale"), QStringLiteral("workers.retry_recoverable"),
            QStringLiteral("workers.quarantine_blocked"),
            QStringLiteral("workers.release_stale") }));
}

void AdminConsolesTest::levelTwoCannotChangeTheStoragePolicy()
{
    auto state = staffClient(2);
    StorageConsole &storage = *state->admin()->storage();
    runTask(storage.refreshStoragePolicy());
    QVERIFY(m_proxy->settles(300ms));
    m_proxy->clear();
    runTask(storage.setStorageAutoDiscover(true));
    runTask(storage.saveStorageMinFree(250));
    QCOMPARE(adminRequests(*m_proxy), QStringList());
    QCOMPARE(storage.storageAutoDiscover(), false);
    QCOMPARE(storage.storageMinFreeGb(), 100.0);
}

void AdminConsolesTest::levelThreeChangesThePolicyAndARefusalIsTakenBack()
{
    auto state = staffClient(3);
    StorageConsole &storage = *state->admin()->storage();
    runTask(storage.refreshStoragePolicy());
    runTask(storage.setStorageAutoDiscover(true));
    QCOMPARE(storage.notice(), QStringLiteral("Autodiscover is enabled"));
    storage.previewStorageMinFree(254.5);
    runTask(storage.saveStorageMinFree(254.5));
    QCOMPARE(storage.notice(), QStringLiteral("Minimum free space saved"));
    QCOMPARE(storage.storageMinFreeGb(), 255.0);

    // A second client reads what the first one stored.
    auto other = staffClient(2);
    runTask(other->admin()->storage()->refreshStoragePolicy());
    QCOMPARE(other->admin()->storage()->storageAutoDiscover(), true);
    QCOMPARE(other->admin()->storage()->storageMinFreeGb(), 255.0);

    // The server refuses more than 2000 GB: the value dragged to shows again.
    storage.previewStorageMinFree(2500.4);
    runTask(storage.saveStorageMinFree(2500.4));
    QVERIFY2(storage.notice().startsWith(QStringLiteral("Storage policy update failed: ")),
        qPrintable(storage.notice()));
    QCOMPARE(storage.storageMinFreeGb(), 2500.4);
    runTask(other->admin()->storage()->refreshStoragePolicy());
    QCOMPARE(other->admin()->storage()->storageMinFreeGb(), 255.0);

    // With the server gone, a switch shows the opposite of what was asked.
    m_server.stop();
    runTask(storage.setStorageAutoDiscover(false), 40s);
    QCOMPARE(storage.storageAutoDiscover(), true);
    QVERIFY2(storage.notice().startsWith(QStringLiteral("Storage policy update failed: ")),
        qPrintable(storage.notice()));
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void AdminConsolesTest::levelThreeMakesABundleWithItsOwnCode()
{
    QByteArray secret;
    auto state = staffClient(3, &secret);
    QVERIFY(!secret.isEmpty());
    IncidentConsole &incident = *state->admin()->incident();
    runTask(incident.refreshIncidentStatus());
    const qint64 before = incident.incidentBundleCount();

    runTask(incident.createIncidentBundle(QStringLiteral("Checking the bundle path"),
        otherCodeThan(Totp::codeAt(secret, QDateTime::currentSecsSinceEpoch()))));
    QVERIFY2(incident.notice().startsWith(QStringLiteral("Bundle failed: ")),
        qPrintable(incident.notice()));
    QCOMPARE(incident.incidentBundleCount(), before);

    runTask(incident.createIncidentBundle(QStringLiteral("Checking the bundle path"),
        Totp::codeAt(secret, QDateTime::currentSecsSinceEpoch())));
    QVERIFY2(incident.notice().startsWith(QStringLiteral("Bundle ready: incident-")),
        qPrintable(incident.notice()));
    // The silent refresh after it shows the new bundle.
    QCOMPARE(incident.incidentBundleCount(), before + 1);
    QCOMPARE(incident.incidentBundleFilename().value_or(QString()),
        incident.notice().mid(QStringLiteral("Bundle ready: ").size()));
}

QTEST_MAIN(AdminConsolesTest)
#include "tst_admin_consoles.moc"
