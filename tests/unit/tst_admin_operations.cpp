// The consoles' operations against canned answers: the level each needs, the
// requests and bodies they send, what shows while they run and after they
// fail, and the storage policy's changes taken back on failure.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds an answer with a JSON content type. A delay holds it back, so a test can look at a
// console while its request is still under way; the default of zero suits tests that only read the
// outcome.
CannedAnswer json(int status, const QByteArray &body, int delayMs = 0)
{
    return { status, body, { { "content-type", "application/json" } }, delayMs };
}

// The two pending counts differ on purpose, 7 under statuses and 3 at the top, so a test can tell
// which one was read. There is no "failed" status, which leaves terminal_failures as the source.
// The types are listed out of alphabetical order to show whether the order is kept.
const QByteArray outboxSummary = R"({"statuses": {"pending": 7, "locked": 2, "delayed": 1},
    "pending": 3, "terminal_failures": 5, "by_type": {"chat.message": 4, "call.signal": 9},
    "recent": [{"event_type": "chat.message", "status": "locked", "attempts": 1, "max_attempts": 8}]})";
// The statuses hold no pending count here, so the 6 at the top is the one to be shown.
const QByteArray workerSummary = R"({"statuses": {"running": 2}, "pending": 6,
    "diagnostics": {"recoverable_failed": 1, "blocked_failed": 2, "quarantined": 3,
        "groups": [{"category": "network", "count": 1}]},
    "recent": [{"kind": "verify_backup", "status": "failed"}]})";
// The minimum of 120 differs from the 100 a fresh console holds, so a test can see that the policy
// was loaded.
const QByteArray storagePolicy = R"({"policy": {"auto_discover_drives": false,
    "auto_discover_min_free_gb": 120}, "analysis": {"roots_usable": 1, "roots_total": 1,
    "total_free_gb": 40.5, "roots": [{"id": "data", "status": "ok", "usable": true}]}})";

// A server with canned answers and a state signed in against it. Members are destroyed in reverse
// order, so the state goes before the answers and the server it talks to. The server's handler
// keeps a pointer to this object, so a fixture must stay where it was built.
struct Fixture
{
    CannedServer server;
    QMap<QString, CannedAnswer> answers;
    std::unique_ptr<VeluntState> state;
    // Borrowed from the state, and usable only while the state lives.
    AdminStore *admin = nullptr;

    // Signs a user in at the given level, 2 unless told otherwise. With nullopt nobody is signed
    // in, which is how a test sees the level that holds before any user.
    explicit Fixture(std::optional<qint64> level = 2)
    {
        // Answers are looked up by method and path, such as "GET /api/admin/backups/status", at
        // the moment a request arrives, so a test may change them between two calls. A request
        // nobody prepared gets a 500 with "no answer", which then turns up in the console's
        // notice.
        server.handler = [this](const RecordedRequest &request) {
            return answers.value(
                QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path,
                json(500, R"({"detail":"no answer"})"));
        };
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = std::make_shared<MemorySecureStore>();
        state = testState(platform);
        admin = state->admin();
        // The restore at start-up has to end first, so that the sign-in below comes after it.
        waitUntil([this] { return !state->restoringSession(); });
        if (level)
            setLevel(*level);
        // Requests recorded during start-up and sign-in are dropped, so sent() lists only what the
        // test itself caused.
        server.requests.clear();
    }

    // Signs in a user with this admin level and passes the flags on to the account store. A test
    // may call it again to change the level halfway; the recorded requests are left as they are.
    void setLevel(qint64 level)
    {
        VeluntUser user = annUser();
        user.adminLevel = level;
        signInLocally(*state, user);
        state->account()->_syncUserFlags();
    }
    void answer(const char *request, CannedAnswer canned)
    {
        // A later answer for the same method and path replaces the earlier one.
        answers.insert(QString::fromLatin1(request), std::move(canned));
    }
    // Lists the requests in the order recorded, in the same "METHOD path" form as the keys of the
    // answers, so one string can both prepare an answer and check that it was asked for.
    QStringList sent() const
    {
        QStringList seen;
        for (const RecordedRequest &request : server.requests)
            seen.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        return seen;
    }
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.requests.last().body).object();
    }
    // The bytes as sent, so a comparison also covers key order and the way numbers are written. At
    // least one request must have been recorded.
    QByteArray lastRawBody() const { return server.requests.last().body; }
};

// Every operation of the six consoles that needs level 2, by name.
const QMap<QString, std::function<QCoro::Task<>(AdminStore &)>> &levelTwoOperations()
{
    // Built once, on the first call. The first word of a name is the console, which consoleOf()
    // relies on, and a name of one word is that console's refresh, which the refresh table relies
    // on. Each entry only hands on the console's task, so the caller has to run it to its end
    // while the store is alive.
    static const QMap<QString, std::function<QCoro::Task<>(AdminStore &)>> all = {
        { QStringLiteral("backup"),
            [](AdminStore &a) { return a.backup()->refreshBackupStatus(); } },
        { QStringLiteral("incident"),
            [](AdminStore &a) { return a.incident()->refreshIncidentStatus(); } },
        { QStringLiteral("audit"), [](AdminStore &a) { return a.audit()->refreshAuditTrail(); } },
        { QStringLiteral("worker"), [](AdminStore &a) { return a.worker()->refreshWorkerOps(); } },
        { QStringLiteral("outbox"), [](AdminStore &a) { return a.outbox()->refreshOutboxOps(); } },
        { QStringLiteral("storage"),
            [](AdminStore &a) { return a.storage()->refreshStoragePolicy(); } },
        { QStringLiteral("outbox release"),
            [](AdminStore &a) { return a.outbox()->releaseStaleOutboxLocks(); } },
        { QStringLiteral("outbox wake"),
            [](AdminStore &a) { return a.outbox()->wakePendingOutboxTasks(); } },
        { QStringLiteral("outbox retry"),
            [](AdminStore &a) { return a.outbox()->retryFailedOutboxTasks(); } },
        { QStringLiteral("worker release"),
            [](AdminStore &a) { return a.worker()->releaseStaleWorkerLocks(); } },
        { QStringLiteral("worker quarantine"),
            [](AdminStore &a) { return a.worker()->quarantineUnrecoverableWorkerTasks(); } },
        { QStringLiteral("worker retry"),
            [](AdminStore &a) { return a.worker()->retryRecoverableWorkerTasks(); } },
    };
    return all;
}

// Finds the console an operation belongs to by the first word of its name: "outbox release" gives
// the outbox console. An unknown word gives a null pointer.
AdminConsole *consoleOf(AdminStore &admin, const QString &name)
{
    const QString console = name.section(QLatin1Char(' '), 0, 0);
    const QMap<QString, AdminConsole *> consoles { { QStringLiteral("backup"), admin.backup() },
        { QStringLiteral("incident"), admin.incident() },
        { QStringLiteral("audit"), admin.audit() }, { QStringLiteral("worker"), admin.worker() },
        { QStringLiteral("outbox"), admin.outbox() },
        { QStringLiteral("storage"), admin.storage() } };
    return consoles.value(console);
}

} // namespace

// Each test builds its own fixture, prepares answers, runs an operation to its end with runTask,
// and then compares the requests, the notice and the shown values. To look at a console in the
// middle of a request, a test gives the answer a delay, keeps the task the call returns, checks,
// and only then hands the task to runTask.
class AdminOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void belowTheirLevelOperationsSendNothingAndTellNobody();
    void beforeAnyUserTheLevelIsThree();
    void refreshesShowTheirPrefixAndKeepTheData_data();
    void refreshesShowTheirPrefixAndKeepTheData();
    void aRefreshRunsWhileItsConsoleIsBusy();
    void queueActionsSendTheirBodiesAndApplyTheAnswer_data();
    void queueActionsSendTheirBodiesAndApplyTheAnswer();
    void aQueueActionFailureKeepsTheCounts();
    void whileOutboxBusyAnActionSendsNothing();
    void outboxCountsPreferTheStatuses();
    void aBundleNeedsLevelThreeThenReadsTheStatusAgain();
    void aFailedBundleOrRefreshAfterItSaysSo();
    void thePolicyReadErrorShowsAfterEveryLoad();
    void theSwitchShowsAtOnceAndTheOppositeOnFailure();
    void theMinimumIsRoundedAndTakenBackToTheValueHeldAtTheSave();
    void policyChangesNeedLevelThree();
};

void AdminOperationsTest::belowTheirLevelOperationsSendNothingAndTellNobody()
{
    // Level 1 is just below what the refreshes and queue actions need, and two below what bundles
    // and policy changes need.
    Fixture fixture(1);
    // Watches the admin store itself, so a refused operation that still notified its listeners
    // would be counted.
    QSignalSpy told(fixture.admin, &VeluntStore::changed);
    for (const auto &[name, operation] : levelTwoOperations().asKeyValueRange())
        runTask(operation(*fixture.admin));
    runTask(fixture.admin->incident()->createIncidentBundle(
        QStringLiteral("why"), QStringLiteral("123456")));
    // These two normally show their new value before any answer comes, so the level has to be
    // checked before that step. The switch must stay off and the minimum at 100, not 250.
    runTask(fixture.admin->storage()->setStorageAutoDiscover(true));
    runTask(fixture.admin->storage()->saveStorageMinFree(250));
    QCOMPARE(fixture.sent(), QStringList());
    QCOMPARE(told.count(), 0);
    QCOMPARE(fixture.admin->storage()->storageAutoDiscover(), false);
    QCOMPARE(fixture.admin->storage()->storageMinFreeGb(), 100.0);
}

void AdminOperationsTest::beforeAnyUserTheLevelIsThree()
{
    // No user is signed in, so the level comes from the account store's own default.
    Fixture fixture(std::nullopt);
    QCOMPARE(fixture.state->account()->adminLevel(), 3);
    fixture.answer(
        "POST /api/admin/incidents/bundle", json(200, R"({"bundle":{"filename":"b1"}})"));
    runTask(
        fixture.admin->incident()->createIncidentBundle(QStringLiteral("r"), QStringLiteral("1")));
    // Only the first request is compared: a finished bundle is followed by a status read, which
    // gets the fallback 500 here.
    QCOMPARE(fixture.sent().first(), QStringLiteral("POST /api/admin/incidents/bundle"));
}

void AdminOperationsTest::refreshesShowTheirPrefixAndKeepTheData_data()
{
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("notice");
    // The console's name serves three times: as the row's name, as the key of its refresh, and as
    // the word consoleOf() looks up.
    const auto row = [](const char *console, const char *request, const char *notice) {
        QTest::newRow(console) << QString::fromLatin1(console) << QString::fromLatin1(request)
                               << QString::fromLatin1(notice);
    };
    // Each notice ends in a colon and a space because the error's text is joined straight onto it.
    row("backup", "GET /api/admin/backups/status", "Backup status unavailable: ");
    row("incident", "GET /api/admin/incidents/status", "Incident status unavailable: ");
    row("audit", "GET /api/admin/audit/summary", "Audit trail unavailable: ");
    row("worker", "GET /api/admin/workers/summary", "Worker ops unavailable: ");
    row("outbox", "GET /api/admin/outbox/summary", "Realtime delivery unavailable: ");
    row("storage", "GET /api/admin/quorix/storage-policy", "Storage policy unavailable: ");
}

void AdminOperationsTest::refreshesShowTheirPrefixAndKeepTheData()
{
    QFETCH(QString, console);
    QFETCH(QString, request);
    QFETCH(QString, notice);
    Fixture fixture;
    AdminConsole *shown = consoleOf(*fixture.admin, console);
    // The 50 ms delay leaves a stretch in which the console waits for its answer.
    fixture.answers.insert(request, json(503, R"({"detail":"down"})", 50));
    bool busyWhileAsked = false;
    // runTask returns only when the refresh is over, so the busy flag is sampled at each
    // notification instead. Once seen true the result stays true, whatever later notifications
    // show.
    connect(shown, &VeluntStore::changed, shown, [&] { busyWhileAsked |= shown->busy(); });
    runTask(levelTwoOperations().value(console)(*fixture.admin));
    QCOMPARE(fixture.sent(), QStringList { request });
    QVERIFY(busyWhileAsked);
    QVERIFY(!shown->busy());
    // For the backup row the whole notice reads "Backup status unavailable:
    // VeluntApiException(503, down)".
    QCOMPARE(shown->notice(), notice + QStringLiteral("VeluntApiException(503, down)"));
}

void AdminOperationsTest::aRefreshRunsWhileItsConsoleIsBusy()
{
    Fixture fixture;
    // 200 ms keep the first refresh open while the second one is started.
    fixture.answer("GET /api/admin/backups/status", json(200, R"({"status":"ok"})", 200));
    BackupConsole &backup = *fixture.admin->backup();
    // The call runs up to its first wait before it returns, so the console is already busy on the
    // next line although nothing has awaited the task.
    QCoro::Task<> first = backup.refreshBackupStatus();
    QVERIFY(backup.busy());
    runTask(backup.refreshBackupStatus(true));
    // The first task is still run to its end, so neither refresh is left open when the fixture
    // goes.
    runTask(std::move(first));
    // Two requests show that the busy flag does not hold a refresh back, unlike a queue action.
    QCOMPARE(fixture.sent().size(), 2);
    QCOMPARE(backup.backupStatus(), QStringLiteral("ok"));
    // A successful refresh leaves the notice empty and the busy flag off.
    QCOMPARE(backup.notice(), QString());
    QVERIFY(!backup.busy());
}

void AdminOperationsTest::queueActionsSendTheirBodiesAndApplyTheAnswer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    const auto row
        = [](const char *action, const char *request, const char *body, const char *notice) {
              QTest::newRow(action) << QString::fromLatin1(action) << QString::fromLatin1(request)
                                    << QByteArray(body) << QString::fromUtf8(notice);
          };
    // Locks older than 30 seconds in the outbox, 30 minutes in the worker queue.
    row("outbox release", "POST /api/admin/outbox/release-stale", R"({"older_than_seconds":30})",
        "Stale realtime locks released");
    // Waking leaves the attempt counts alone, while both retries ask for them to be reset. The
    // bodies are compared byte for byte, so their keys must stand in the order in which they are
    // sent.
    row("outbox wake", "POST /api/admin/outbox/wake-pending",
        R"({"limit":100,"reset_attempts":false})", "Delayed realtime events woke up");
    row("outbox retry", "POST /api/admin/outbox/retry-failed",
        R"({"limit":100,"reset_attempts":true})", "Failed realtime events returned to delivery");
    row("worker release", "POST /api/admin/workers/release-stale", R"({"older_than_minutes":30})",
        "Stale worker locks released");
    row("worker quarantine", "POST /api/admin/workers/quarantine-unrecoverable-failed",
        R"({"limit":100})", "Unrecoverable failed tasks moved to quarantine");
    row("worker retry", "POST /api/admin/workers/retry-recoverable-failed",
        R"({"limit":100,"reset_attempts":true})",
        "Recoverable failed tasks returned to retry queue");
}

void AdminOperationsTest::queueActionsSendTheirBodiesAndApplyTheAnswer()
{
    QFETCH(QString, action);
    QFETCH(QString, request);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    Fixture fixture;
    // The name's first word decides which summary is sent back and which console's counts are
    // read.
    const bool outbox = action.startsWith(QLatin1String("outbox"));
    fixture.answers.insert(
        request, json(200, "{\"summary\": " + (outbox ? outboxSummary : workerSummary) + "}"));
    runTask(levelTwoOperations().value(action)(*fixture.admin));
    // One request and no reload: the answer's summary is applied.
    QCOMPARE(fixture.sent(), QStringList { request });
    // The limits and ages are part of the request, so a changed default in a console fails here.
    QCOMPARE(fixture.lastRawBody(), body);
    QCOMPARE(consoleOf(*fixture.admin, action)->notice(), notice);
    if (outbox) {
        // The 7 comes from the statuses, not the 3 beside them, so an action's answer is read by
        // the same rule as a refresh.
        QCOMPARE(fixture.admin->outbox()->outboxPending(), 7);
        QCOMPARE(fixture.admin->outbox()->outboxByType().at(0).key, QStringLiteral("chat.message"));
    } else {
        // Two running from the statuses, and one task from the list of recent ones.
        QCOMPARE(fixture.admin->worker()->workerRunning(), 2);
        QCOMPARE(fixture.admin->worker()->workerTasks().size(), 1);
    }

    // An answer without a summary applies an empty one.
    fixture.answers.insert(request, json(200, "{}"));
    // The same action runs again on a console that already holds data, so the zeros below show
    // that old counts are replaced: for the outbox, 7 pending becomes 0.
    runTask(levelTwoOperations().value(action)(*fixture.admin));
    if (outbox) {
        QCOMPARE(fixture.admin->outbox()->outboxPending(), 0);
        QCOMPARE(fixture.admin->outbox()->outboxEvents().size(), 0);
    } else {
        QCOMPARE(fixture.admin->worker()->workerPending(), 0);
        QCOMPARE(fixture.admin->worker()->workerDiagnosticGroups().size(), 0);
    }
}

void AdminOperationsTest::aQueueActionFailureKeepsTheCounts()
{
    Fixture fixture;
    fixture.answer("GET /api/admin/workers/summary", json(200, workerSummary));
    // Loads real counts first; on a fresh console nothing could show whether a failure had wiped
    // them.
    runTask(fixture.admin->worker()->refreshWorkerOps());
    fixture.answer("POST /api/admin/workers/release-stale", json(403, R"({"detail":"no"})"));
    runTask(fixture.admin->worker()->releaseStaleWorkerLocks());
    QCOMPARE(fixture.admin->worker()->notice(),
        QStringLiteral("Release failed: VeluntApiException(403, no)"));
    // Still the 6 and 3 of the earlier load. An answer applied as an empty summary would have left
    // 0.
    QCOMPARE(fixture.admin->worker()->workerPending(), 6);
    QCOMPARE(fixture.admin->worker()->workerQuarantined(), 3);
}

void AdminOperationsTest::whileOutboxBusyAnActionSendsNothing()
{
    Fixture fixture;
    // The slow answer keeps the outbox busy while the other two actions are tried.
    fixture.answer("POST /api/admin/outbox/retry-failed", json(200, "{}", 200));
    OutboxConsole &outbox = *fixture.admin->outbox();
    QCoro::Task<> running = outbox.retryFailedOutboxTasks();
    QVERIFY(outbox.busy());
    // Both calls end at once without a request and are not queued for later, so a caller has to
    // try again once the console is free.
    runTask(outbox.releaseStaleOutboxLocks());
    runTask(outbox.wakePendingOutboxTasks());
    runTask(std::move(running));
    QCOMPARE(fixture.sent(), QStringList { QStringLiteral("POST /api/admin/outbox/retry-failed") });
}

void AdminOperationsTest::outboxCountsPreferTheStatuses()
{
    Fixture fixture;
    OutboxConsole &outbox = *fixture.admin->outbox();
    fixture.answer("GET /api/admin/outbox/summary", json(200, outboxSummary));
    runTask(outbox.refreshOutboxOps());
    // Both counts are in the answer, 7 under statuses and 3 at the top; the status wins.
    QCOMPARE(outbox.outboxPending(), 7);
    QCOMPARE(outbox.outboxDelayed(), 1);
    QCOMPARE(outbox.outboxLocked(), 2);
    QCOMPARE(outbox.outboxFailed(), 5); // terminal_failures: no "failed" status
    // Types keep the service's order, not the sorted one.
    QCOMPARE(outbox.outboxByType().at(0).key, QStringLiteral("chat.message"));
    QCOMPARE(outbox.outboxByType().at(1).key, QStringLiteral("call.signal"));

    // The opposite case: with no pending status the 3 at the top is used, while a "failed" status
    // of 1 now wins over the 5 terminal failures.
    fixture.answer("GET /api/admin/outbox/summary",
        json(200, R"({"statuses": {"failed": 1}, "pending": 3, "terminal_failures": 5})"));
    runTask(outbox.refreshOutboxOps(true));
    QCOMPARE(outbox.outboxPending(), 3);
    // The second answer has no delayed status, so the count drops to 0 instead of keeping the 1
    // from before.
    QCOMPARE(outbox.outboxDelayed(), 0);
    QCOMPARE(outbox.outboxFailed(), 1);
    // A list missing from the answer empties the one shown; answers replace what is there and are
    // not merged into it.
    QCOMPARE(outbox.outboxEvents().size(), 0);
}

void AdminOperationsTest::aBundleNeedsLevelThreeThenReadsTheStatusAgain()
{
    Fixture fixture(2);
    IncidentConsole &incident = *fixture.admin->incident();
    // Level 2 may read the incident status but not create a bundle, so the call ends without a
    // request.
    runTask(incident.createIncidentBundle(QStringLiteral("disk"), QStringLiteral("123456")));
    QCOMPARE(fixture.sent(), QStringList());

    // The same console is used after the level rises, so the level must be looked up at each call
    // and not remembered.
    fixture.setLevel(3);
    fixture.answer("POST /api/admin/incidents/bundle",
        json(200, R"({"bundle": {"filename": "incident-1.tar.gz"}, "download": "/x"})"));
    fixture.answer("GET /api/admin/incidents/status",
        json(200, R"({"bundle_count": 1, "latest_bundle": {"filename": "incident-1.tar.gz"}})"));
    runTask(incident.createIncidentBundle(QStringLiteral("disk full"), QStringLiteral("012345")));
    // The order matters: the status is read after the bundle exists, so its count can include the
    // new one.
    QCOMPARE(fixture.sent(),
        (QStringList { QStringLiteral("POST /api/admin/incidents/bundle"),
            QStringLiteral("GET /api/admin/incidents/status") }));
    // The bundle's body is in the first request; the last one is the status read.
    const QJsonObject body = QJsonDocument::fromJson(fixture.server.requests.first().body).object();
    // The code travels as text, which keeps the leading zero of 012345. Both sides are compared as
    // parsed objects, so key order plays no part here.
    QCOMPARE(body,
        (QJsonObject { { QStringLiteral("reason"), QStringLiteral("disk full") },
            { QStringLiteral("confirmation"), QStringLiteral(VELUNT_INCIDENT_CONFIRMATION) },
            { QStringLiteral("totp_code"), QStringLiteral("012345") } }));
    // The status read that follows must leave this notice standing, or the user would never see
    // the bundle's name.
    QCOMPARE(incident.notice(), QStringLiteral("Bundle ready: incident-1.tar.gz"));
    // The count appears only in the status answer, so 1 shows that this answer was applied.
    QCOMPARE(incident.incidentBundleCount(), 1);
    QVERIFY(!incident.busy());
}

void AdminOperationsTest::aFailedBundleOrRefreshAfterItSaysSo()
{
    Fixture fixture(3);
    IncidentConsole &incident = *fixture.admin->incident();
    fixture.answer("POST /api/admin/incidents/bundle", json(400, R"({"detail":"bad_totp"})"));
    runTask(incident.createIncidentBundle(QStringLiteral("r"), QStringLiteral("1")));
    QCOMPARE(incident.notice(), QStringLiteral("Bundle failed: VeluntApiException(400, bad_totp)"));
    // One request only: a bundle that failed is not followed by a status read.
    QCOMPARE(fixture.sent().size(), 1);

    // The silent refresh after a bundle reports its own failure.
    fixture.answer("POST /api/admin/incidents/bundle", json(200, R"({"bundle":{"filename":"b"}})"));
    fixture.answer("GET /api/admin/incidents/status", json(502, R"({"detail":"gw"})"));
    runTask(incident.createIncidentBundle(QStringLiteral("r"), QStringLiteral("1")));
    // The later failure replaces the "Bundle ready" notice, although the bundle itself was made.
    QCOMPARE(incident.notice(),
        QStringLiteral("Incident status unavailable: VeluntApiException(502, gw)"));
}

void AdminOperationsTest::thePolicyReadErrorShowsAfterEveryLoad()
{
    Fixture fixture;
    StorageConsole &storage = *fixture.admin->storage();
    // The error flag does not stop the rest of the policy from being applied: the minimum still
    // becomes 300.
    fixture.answer("GET /api/admin/quorix/storage-policy",
        json(200, R"({"policy": {"policy_read_error": true, "auto_discover_min_free_gb": 300}})"));
    runTask(storage.refreshStoragePolicy(true));
    QCOMPARE(storage.notice(), QStringLiteral("Policy file could not be read"));
    QCOMPARE(storage.storageMinFreeGb(), 300.0);
    // Only a JSON true counts as a read error. The text "yes" does not, and this load also clears
    // the notice left by the one before.
    fixture.answer("GET /api/admin/quorix/storage-policy",
        json(200, R"({"policy": {"policy_read_error": "yes"}})"));
    runTask(storage.refreshStoragePolicy(true));
    QCOMPARE(storage.notice(), QString());
}

void AdminOperationsTest::theSwitchShowsAtOnceAndTheOppositeOnFailure()
{
    Fixture fixture(3);
    StorageConsole &storage = *fixture.admin->storage();
    fixture.answer("PATCH /api/admin/quorix/storage-policy",
        json(200, R"({"policy": {"auto_discover_drives": true}})", 100));
    // The task is held so that the switch can be checked during the 100 ms before the answer.
    QCoro::Task<> saving = storage.setStorageAutoDiscover(true);
    // The new value shows before the service has agreed to it, which is why a failure has to undo
    // it.
    QVERIFY(storage.storageAutoDiscover());
    QVERIFY(storage.busy());
    runTask(std::move(saving));
    QCOMPARE(fixture.lastRawBody(), QByteArray(R"({"auto_discover_drives":true})"));
    QCOMPARE(storage.notice(), QStringLiteral("Autodiscover is enabled"));

    fixture.answer("PATCH /api/admin/quorix/storage-policy", json(409, R"({"detail":"locked"})"));
    // Asked for false and refused, the switch ends at true. That is also its earlier value, so
    // this step alone cannot tell "opposite of the request" from "value before"; the next call
    // can.
    runTask(storage.setStorageAutoDiscover(false));
    QVERIFY(storage.storageAutoDiscover());
    QCOMPARE(storage.notice(),
        QStringLiteral("Storage policy update failed: VeluntApiException(409, locked)"));
    // The opposite of the request, even when the switch showed that already.
    runTask(storage.setStorageAutoDiscover(true));
    // The switch held true, true was asked for and refused, and it now shows false.
    QVERIFY(!storage.storageAutoDiscover());
    QVERIFY(!storage.busy());
}

void AdminOperationsTest::theMinimumIsRoundedAndTakenBackToTheValueHeldAtTheSave()
{
    Fixture fixture(3);
    StorageConsole &storage = *fixture.admin->storage();
    fixture.answer("GET /api/admin/quorix/storage-policy", json(200, storagePolicy));
    runTask(storage.refreshStoragePolicy());
    QCOMPARE(storage.storageMinFreeGb(), 120.0);

    fixture.answer(
        "PATCH /api/admin/quorix/storage-policy", json(500, R"({"detail":"disk"})", 100));
    // A drag only moves the shown number and keeps its fraction; rounding waits for the save.
    storage.previewStorageMinFree(254.5);
    QCOMPARE(storage.storageMinFreeGb(), 254.5);
    // Saving rounds to whole gigabytes, with halves going up: 254.5 becomes 255, where rounding
    // halves to the even number would give 254. The rounded value shows at once, before the
    // answer.
    QCoro::Task<> saving = storage.saveStorageMinFree(254.5);
    QCOMPARE(storage.storageMinFreeGb(), 255.0);
    runTask(std::move(saving));
    // The number is sent as a whole one, 255, without a decimal part.
    QCOMPARE(fixture.lastRawBody(), QByteArray(R"({"auto_discover_min_free_gb":255})"));
    // Back to the dragged value, not to the one before the drag.
    QCOMPARE(storage.storageMinFreeGb(), 254.5);
    QCOMPARE(storage.notice(),
        QStringLiteral("Storage policy update failed: VeluntApiException(500, disk)"));

    // This answer carries no analysis, so the root "data" loaded at the start disappears from the
    // list.
    fixture.answer("PATCH /api/admin/quorix/storage-policy",
        json(200, R"({"policy": {"auto_discover_min_free_gb": 250}})"));
    // Saved without a preview first: 249.5 is sent as 250, and the answer confirms the same value.
    runTask(storage.saveStorageMinFree(249.5));
    QCOMPARE(fixture.lastRawBody(), QByteArray(R"({"auto_discover_min_free_gb":250})"));
    QCOMPARE(storage.storageMinFreeGb(), 250.0);
    QCOMPARE(storage.notice(), QStringLiteral("Minimum free space saved"));
    // The answer is the policy: its roots are shown as it says.
    QCOMPARE(storage.storageRoots().size(), 0);
}

void AdminOperationsTest::policyChangesNeedLevelThree()
{
    Fixture fixture(2);
    StorageConsole &storage = *fixture.admin->storage();
    fixture.answer("GET /api/admin/quorix/storage-policy", json(200, storagePolicy));
    // Level 2 is enough to read the policy, so the console starts from the loaded 120 and a switch
    // that is off.
    runTask(storage.refreshStoragePolicy());
    // Neither change sends a request or shows its value: the switch stays off, and 500 never
    // becomes the minimum.
    runTask(storage.setStorageAutoDiscover(true));
    runTask(storage.saveStorageMinFree(500));
    storage.previewStorageMinFree(130);
    // The read from the start is the only request; the two refused changes and the preview add
    // none.
    QCOMPARE(
        fixture.sent(), QStringList { QStringLiteral("GET /api/admin/quorix/storage-policy") });
    QVERIFY(!storage.storageAutoDiscover());
    // A preview moves the shown value without any guard or request.
    QCOMPARE(storage.storageMinFreeGb(), 130.0);
}

// A core application gives the server, the delays and the tasks their event loop, and no display
// is needed.
QTEST_GUILESS_MAIN(AdminOperationsTest)
#include "tst_admin_operations.moc"
