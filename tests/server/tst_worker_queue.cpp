// The worker queue over loopback HTTP: uploads run as tasks off the request
// threads, failures are recorded by category and grouped for the console, and
// the operator's three actions (release stale leases, quarantine blocked
// failures, retry recoverable ones) act on exactly the tasks they name. The
// test-mode "probe" task fails or waits as a test asks.
#include "admin_requests.h"
#include "areas/books/book_writer.h"
#include "server/raw_http.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

using namespace AdminRequests;

namespace {

// Gives an empty object when no group has the category, so the callers' comparisons with expected
// members fail.
QJsonObject groupOf(const QJsonObject &summary, const QString &category)
{
    const QJsonObject diagnostics = summary.value(QStringLiteral("diagnostics")).toObject();
    for (const QJsonValue &group : diagnostics.value(QStringLiteral("groups")).toArray()) {
        if (group.toObject().value(QStringLiteral("category")).toString() == category)
            return group.toObject();
    }
    return {};
}

// Answers -1 when the counter is missing or not an integer. Several tests expect 0, and a default
// of 0 would let them pass without the counter.
qint64 diagnostic(const QJsonObject &summary, const char *key)
{
    return summary.value(QStringLiteral("diagnostics"))
        .toObject()
        .value(QLatin1String(key))
        .toInteger(-1);
}

} // namespace

// The tests share one server, one queue and one operator, and Qt Test runs the slots in the order
// they are declared. Their order matters: the first expects an empty library, the second expects
// no earlier failures, and the third works on the failures that the second left. A new test that
// queues failing tasks belongs after these.
class WorkerQueueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void uploadsAreReadByWorkers();
    void failuresAreGroupedByCategory();
    void quarantineAndRetryTakeOnlyTheirFailures();
    void aStaleLeaseIsReleasedAndItsOldHolderIgnored();
    void aTaskHeldWhenTheServerDiedRunsAfterTheRestart();
    void badActionBodiesAreRefused_data();
    void badActionBodiesAreRefused();

private:
    // Queues a probe task and, with await, answers once it ran.
    QString probe(const QJsonObject &body, bool await = true);
    QJsonObject action(const char *path, const QJsonObject &body);
    void restartServer();

    // Test mode is what offers the probe tasks that most of the tests queue.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    TestAccount m_operator;
};

void WorkerQueueTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    // Level 2 is enough for all three worker actions, and the operator's id is later looked for in
    // the audit trail.
    m_operator = staffAccount(m_api, QStringLiteral("operator@workers.test"), 2);
    QVERIFY(!m_operator.accessToken.isEmpty());
}

// With await the answer comes after the run, so a caller can check the outcome straight away.
// Without it the task may still be pending on return, and the caller has to poll.
QString WorkerQueueTest::probe(const QJsonObject &body, bool await)
{
    QJsonObject request = body;
    request.insert(QStringLiteral("await"), await);
    const Reply queued = m_api.post(QStringLiteral("/test/worker-tasks"), request);
    // Warns and goes on, as the QVERIFY macros can't leave a function that returns a value. An
    // answer without an id gives an empty string.
    if (queued.status != 200)
        qWarning("queueing a probe answered %d", queued.status);
    return queued.object().value(QStringLiteral("id")).toString();
}

// Returns the summary that comes with the action's own answer, so callers see the counts as the
// action left them, without a second request. If the answer has no summary, the object is empty
// and diagnostic() gives -1.
QJsonObject WorkerQueueTest::action(const char *path, const QJsonObject &body)
{
    const Reply reply = m_api.post(
        QStringLiteral("/admin/workers/") + QLatin1String(path), body, m_operator.accessToken);
    if (reply.status != 200)
        qWarning("%s answered %d %s", path, reply.status, qPrintable(reply.detailCode()));
    return reply.object().value(QStringLiteral("summary")).toObject();
}

void WorkerQueueTest::uploadsAreReadByWorkers()
{
    const BookWriter::Text text { QStringLiteral("Flatland"), QStringLiteral("Edwin A. Abbott"),
        QStringLiteral("en"), { QStringLiteral("I call our world Flatland.") } };
    const RawReply upload = uploadCloudFile(
        m_server.port(), m_operator.accessToken, "flat.epub", BookWriter::epub(text));
    QCOMPARE(upload.status, 201);
    // The answer came after the task, so the library already holds the book.
    const QJsonArray library = m_api.get(QStringLiteral("/books"), m_operator.accessToken).array();
    // This is the first test to run, so the operator has no other books.
    QCOMPARE(library.size(), 1);
    QCOMPARE(library.first().toObject().value(QStringLiteral("title")).toString(), text.title);

    // The recent list starts with the newest task, and nothing has been queued since the upload.
    const QJsonObject newest = workerSummary(m_api, m_operator)
                                   .value(QStringLiteral("recent"))
                                   .toArray()
                                   .first()
                                   .toObject();
    QCOMPARE(newest.value(QStringLiteral("kind")).toString(), QStringLiteral("book_metadata"));
    QCOMPARE(newest.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
    // One attempt: the book was read at the first go.
    QCOMPARE(newest.value(QStringLiteral("attempts")).toInt(), 1);
}

void WorkerQueueTest::failuresAreGroupedByCategory()
{
    // The status counts are compared with this starting value, but the diagnostics further down
    // are absolute. They hold only while no earlier test leaves a failure behind.
    const qint64 failedBefore = statusCount(workerSummary(m_api, m_operator), "failed");
    // Two failures of the same category, to show that they end up in one group with a count of 2.
    const QString io1 = probe({ { QStringLiteral("fail"), QStringLiteral("io") },
        { QStringLiteral("recoverable"), true } });
    const QString io2 = probe({ { QStringLiteral("fail"), QStringLiteral("io") },
        { QStringLiteral("recoverable"), true } });
    // Without a "recoverable" member the failure counts as blocked.
    const QString badInput = probe({ { QStringLiteral("fail"), QStringLiteral("bad_input") } });
    // Queued last, so it has to head the recent list. The crash is recorded as a failure of
    // category "internal" and must not take the server down.
    const QString crash = probe({ { QStringLiteral("crash"), true } });

    const QJsonObject summary = workerSummary(m_api, m_operator);
    QCOMPARE(statusCount(summary, "failed"), failedBefore + 4);
    QCOMPARE(summary.value(QStringLiteral("terminal_failures")).toInteger(), failedBefore + 4);
    // Of the four failures the two io ones are recoverable; bad_input and the crash are blocked.
    QCOMPARE(diagnostic(summary, "recoverable_failed"), 2);
    QCOMPARE(diagnostic(summary, "blocked_failed"), 2);
    QCOMPARE(diagnostic(summary, "failed_total"), 4);

    const QJsonObject io = groupOf(summary, QStringLiteral("io"));
    QCOMPARE(io.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(io.value(QStringLiteral("recoverable")), QJsonValue(true));
    QCOMPARE(io.value(QStringLiteral("recommended_action")).toString(), QStringLiteral("retry"));
    QCOMPARE(io.value(QStringLiteral("sample_error")).toString(),
        QStringLiteral("the probe failed as asked (io)"));
    // Counts the group's tasks by their kind; both are probes.
    QCOMPARE(io.value(QStringLiteral("kinds")).toObject(),
        QJsonObject({ { QStringLiteral("probe"), 2 } }));
    // Only the presence of both ids is checked, not their order.
    const QJsonArray ids = io.value(QStringLiteral("sample_task_ids")).toArray();
    QVERIFY(ids.contains(io1) && ids.contains(io2));

    const QJsonObject blocked = groupOf(summary, QStringLiteral("bad_input"));
    QCOMPARE(blocked.value(QStringLiteral("recoverable")), QJsonValue(false));
    QCOMPARE(blocked.value(QStringLiteral("recommended_action")).toString(),
        QStringLiteral("quarantine"));
    // The crash gets the advice to inspect it, unlike bad_input, but it is blocked all the same
    // and is quarantined along with bad_input in the next test.
    const QJsonObject internal = groupOf(summary, QStringLiteral("internal"));
    QCOMPARE(internal.value(QStringLiteral("sample_error")).toString(),
        QStringLiteral("the probe crashed"));
    QCOMPARE(
        internal.value(QStringLiteral("recommended_action")).toString(), QStringLiteral("inspect"));

    // Newest first, each with its attempts and error.
    const QJsonArray recent = summary.value(QStringLiteral("recent")).toArray();
    QCOMPARE(recent.first().toObject().value(QStringLiteral("id")).toString(), crash);
    const QJsonObject task = recentTask(summary, badInput);
    QCOMPARE(task.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    // No max_attempts was sent, so one attempt is all the probe gets, and its first failure is
    // final.
    QCOMPARE(task.value(QStringLiteral("attempts")).toInt(), 1);
    QCOMPARE(task.value(QStringLiteral("max_attempts")).toInt(), 1);
    QCOMPARE(task.value(QStringLiteral("last_error")).toString(),
        QStringLiteral("the probe failed as asked (bad_input)"));
}

// Runs on the failures the test before left: two recoverable, two blocked.
void WorkerQueueTest::quarantineAndRetryTakeOnlyTheirFailures()
{
    QJsonObject summary
        = action("quarantine-unrecoverable-failed", { { QStringLiteral("limit"), 100 } });
    // bad_input and the crash move from blocked to quarantined; the two io failures are left alone
    // although the limit of 100 had room for them.
    QCOMPARE(diagnostic(summary, "quarantined"), 2);
    QCOMPARE(diagnostic(summary, "blocked_failed"), 0);
    QCOMPARE(diagnostic(summary, "recoverable_failed"), 2);
    QCOMPARE(statusCount(summary, "quarantined"), 2);

    // One at a time, the attempts started afresh: the task runs once more.
    summary = action("retry-recoverable-failed",
        { { QStringLiteral("limit"), 1 }, { QStringLiteral("reset_attempts"), true } });
    // The limit of 1 takes one of the two failures back into the queue: 2 - 1 = 1.
    QCOMPARE(diagnostic(summary, "recoverable_failed"), 1);
    // The retried probe fails again as it was asked to, which brings the count back to 2. A worker
    // runs it in its own time, so the test has to poll.
    QVERIFY(waitUntil(
        [&] { return diagnostic(workerSummary(m_api, m_operator), "recoverable_failed") == 2; }));

    // Without a reset the attempts made stay and one more is allowed.
    summary = action("retry-recoverable-failed",
        { { QStringLiteral("limit"), 100 }, { QStringLiteral("reset_attempts"), false } });
    QCOMPARE(diagnostic(summary, "recoverable_failed"), 0);
    QVERIFY(waitUntil(
        [&] { return diagnostic(workerSummary(m_api, m_operator), "recoverable_failed") == 2; }));
    // Both tasks end at 2 of 2 by different ways. The one retried first was reset, so its rerun
    // made it 1 of 1 again, and the second retry made it 2 of 2. The other went straight from 1 of
    // 1 to 2 of 2. Had the reset not worked, the first would stand at 3.
    for (const QJsonValue &value : groupOf(workerSummary(m_api, m_operator), QStringLiteral("io"))
                                       .value(QStringLiteral("sample_task_ids"))
                                       .toArray()) {
        const QJsonObject task = recentTask(workerSummary(m_api, m_operator), value.toString());
        QCOMPARE(task.value(QStringLiteral("attempts")).toInt(), 2);
        QCOMPARE(task.value(QStringLiteral("max_attempts")).toInt(), 2);
    }
    // Quarantined tasks stay where they are.
    QCOMPARE(diagnostic(workerSummary(m_api, m_operator), "quarantined"), 2);

    // Each action is in the audit trail, newest first, under the operator.
    const QJsonArray audited
        = m_api.get(QStringLiteral("/admin/audit/summary"), m_operator.accessToken)
              .object()
              .value(QStringLiteral("recent"))
              .toArray();
    QStringList actions;
    // The bound keeps at() within the list. With fewer than three entries the comparison below
    // fails instead.
    for (qsizetype index = 0; index < std::min<qsizetype>(3, audited.size()); ++index) {
        const QJsonObject entry = audited.at(index).toObject();
        actions.append(entry.value(QStringLiteral("action")).toString());
        QCOMPARE(entry.value(QStringLiteral("actor_id")).toString(), m_operator.id);
    }
    // The order is the reverse of the calls above: two retries, then the quarantine. The
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(actions,
        (QStringList { QStringLiteral("workers.retry_recoverable"),
            QStringLiteral("workers.retry_recoverable"),
            QStringLiteral("workers.quarantine_blocked") }));
}

void WorkerQueueTest::aStaleLeaseIsReleasedAndItsOldHolderIgnored()
{
    // Not awaited, as the test has to act while the task is held. Three attempts are allowed so
    // that the task can be taken again after losing its lease.
    const QString id = probe(
        { { QStringLiteral("hold_seconds"), 3 }, { QStringLiteral("max_attempts"), 3 } }, false);
    // There is no lease to release until a worker has taken the task.
    QVERIFY(waitUntil([&] {
        return recentTask(workerSummary(m_api, m_operator), id).value(QStringLiteral("status"))
            == QLatin1String("running");
    }));
    // Held for less than a minute: not stale at 30.
    QJsonObject summary = action("release-stale", { { QStringLiteral("older_than_minutes"), 30 } });
    QCOMPARE(recentTask(summary, id).value(QStringLiteral("status")).toString(),
        QStringLiteral("running"));
    // Two seconds into its three, the lease is taken away and another worker
    // takes the task afresh. The first holder ends a second later: its outcome
    // is dropped, so two seconds after the release the task still runs.
    QTest::qWait(2000);
    // At 0 minutes a lease only two seconds old already counts as stale.
    summary = action("release-stale", { { QStringLiteral("older_than_minutes"), 0 } });
    QCOMPARE(recentTask(summary, id).value(QStringLiteral("status")).toString(),
        QStringLiteral("pending"));
    QTest::qWait(2000);
    const QJsonObject retaken = recentTask(workerSummary(m_api, m_operator), id);
    QCOMPARE(retaken.value(QStringLiteral("status")).toString(), QStringLiteral("running"));
    // The attempt that lost its lease still counts. Counted from the first start, the release
    // comes at about 2 seconds, the first holder ends at 3, this check falls at about 4, and the
    // second holder ends at about 5. An accepted outcome from the first would show "done" here.
    QCOMPARE(retaken.value(QStringLiteral("attempts")).toInt(), 2);
    QVERIFY(waitUntil([&] {
        return recentTask(workerSummary(m_api, m_operator), id).value(QStringLiteral("status"))
            == QLatin1String("done");
    }));
}

void WorkerQueueTest::aTaskHeldWhenTheServerDiedRunsAfterTheRestart()
{
    // Five seconds leave time to see the task running and kill the server before it ends; the
    // spare attempts let it run again.
    const QString id = probe(
        { { QStringLiteral("hold_seconds"), 5 }, { QStringLiteral("max_attempts"), 3 } }, false);
    QVERIFY(waitUntil([&] {
        return recentTask(workerSummary(m_api, m_operator), id).value(QStringLiteral("status"))
            == QLatin1String("running");
    }));
    // kill() and not stop(), as the test is about a server that goes down with a task in hand.
    m_server.kill();
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    // The address is taken anew from the restarted server before any further request.
    m_api.setBaseUrl(m_server.baseUrl());
    // The second run holds for its full five seconds again, so 15 leave room for the worker to
    // pick it up.
    QVERIFY(waitUntil(
        [&] {
            // One summary per poll, so status and attempts come from the same moment. Two attempts
            // are expected: the one lost with the server and the one that finished. "done" after a
            // single attempt would mean that the kill came too late.
            const QJsonObject task = recentTask(workerSummary(m_api, m_operator), id);
            return task.value(QStringLiteral("status")) == QLatin1String("done")
                && task.value(QStringLiteral("attempts")) == 2;
        },
        std::chrono::seconds(15)));
}

void WorkerQueueTest::badActionBodiesAreRefused_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("detail");

    const QString minutes = QStringLiteral("invalid_older_than_minutes");
    const QString limit = QStringLiteral("invalid_limit");
    // The nearest refused value below 0, which the stale lease test uses as a valid age.
    QTest::newRow("negative minutes")
        << QByteArray("release-stale")
        << QJsonObject { { QStringLiteral("older_than_minutes"), -1 } } << minutes;
    QTest::newRow("fractional minutes")
        << QByteArray("release-stale")
        << QJsonObject { { QStringLiteral("older_than_minutes"), 1.5 } } << minutes;
    QTest::newRow("minutes as text")
        << QByteArray("release-stale")
        << QJsonObject { { QStringLiteral("older_than_minutes"), QStringLiteral("30") } }
        << minutes;
    // A limit of 1 is accepted by the retry test above, so 0 is the first value too low.
    QTest::newRow("zero limit") << QByteArray("quarantine-unrecoverable-failed")
                                << QJsonObject { { QStringLiteral("limit"), 0 } } << limit;
    QTest::newRow("limit above the cap")
        << QByteArray("retry-recoverable-failed")
        << QJsonObject { { QStringLiteral("limit"), 1001 } } << limit;
    // An explicit null is refused; it does not stand for a default.
    QTest::newRow("null limit") << QByteArray("retry-recoverable-failed")
                                << QJsonObject { { QStringLiteral("limit"), QJsonValue::Null } }
                                << limit;
    // The limit is valid here, so the refusal can only be about reset_attempts.
    QTest::newRow("reset as text")
        << QByteArray("retry-recoverable-failed")
        << QJsonObject { { QStringLiteral("limit"), 100 },
               { QStringLiteral("reset_attempts"), QStringLiteral("yes") } }
        << QStringLiteral("invalid_reset_attempts");
}

void WorkerQueueTest::badActionBodiesAreRefused()
{
    QFETCH(QByteArray, path);
    QFETCH(QJsonObject, body);
    // Posted directly, because action() returns just the summary and would hide the status and
    // code checked here.
    const Reply reply = m_api.post(QStringLiteral("/admin/workers/") + QString::fromLatin1(path),
        body, m_operator.accessToken);
    QCOMPARE(reply.status, 422);
    // QTEST compares with the row's "detail" column by itself, so that column needs no QFETCH.
    QTEST(reply.detailCode(), "detail");
}

QTEST_MAIN(WorkerQueueTest)
#include "tst_worker_queue.moc"
