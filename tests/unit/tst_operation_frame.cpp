// The frame every store operation runs in, and the guard on its waits: who may
// start, what shows while it runs, how it ends on success and on failure, and
// that nothing resumes into a store destroyed meanwhile.
#include "core/operation.h"
#include "services/errors.h"

#include <QCoroTimer>
#include <QJsonValue>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A store with one busy flag, notice and progress, whose steps the test sets.
class ProbeStore : public VeluntStore
{
public:
    // The starting values differ from what a start step writes, so a test can tell a field that
    // was left alone from one that was reset.
    bool busy = false;
    QString notice = QStringLiteral("before");
    double progress = 0.5;
    // What the steps saw while they ran.
    bool busyDuringSteps = false;
    QString noticeDuringSteps;
    // No tested operation sets -1, so finding it afterwards means the steps never ran.
    double progressDuringSteps = -1;
    bool stepsRan = false;

    // Gives true when the steps ran to their end, and false when the start was refused or the
    // steps threw. The failure function is taken by value so that it is still there after the
    // wait.
    QCoro::Task<bool> run(Operation operation, std::function<void()> fail = {})
    {
        // The lambda has to be a named local. Its captures live in the lambda object, not in the
        // coroutine it starts, so a temporary could be gone when the steps resume.
        const auto steps = [&]() -> QCoro::Task<> {
            stepsRan = true;
            busyDuringSteps = busy;
            noticeDuringSteps = notice;
            progressDuringSteps = progress;
            // The wait forces a real suspension, so a failure is thrown after the steps have
            // resumed from the event loop, not during the first call.
            co_await QCoro::sleepFor(1ms);
            if (fail)
                fail();
        };
        co_return co_await runOperation(
            *this, { &busy, &notice, &progress }, std::move(operation), steps);
    }

    // Waits outside the store, then marks what ran after the wait: the rest of
    // the steps, and the caller once the frame ended.
    QCoro::Task<> waitThenMark(bool &resumed, bool &ended)
    {
        // Two waits are guarded here: the inner one in the steps and the outer one on the frame.
        // Both flags belong to the caller, so they can be read after the store is gone.
        const auto steps = [&]() -> QCoro::Task<> {
            co_await whileAlive(this, QCoro::sleepFor(20ms));
            resumed = true;
        };
        co_await runOperation(*this, { &busy, &notice }, Operation(), steps);
        ended = true;
    }
};

// Runs a task to its end on this thread's event loop.
template <typename T> T finish(QCoro::Task<T> task)
{
    // An empty optional doubles as the "not finished yet" mark, so no separate flag is needed.
    std::optional<T> result;
    // This lambda captures nothing and gets everything as parameters, because it is a temporary
    // that is gone after this statement while its coroutine may still be waiting. The task is
    // moved into the coroutine; the result is only referred to.
    [](QCoro::Task<T> task, std::optional<T> &result) -> QCoro::Task<> {
        result = co_await std::move(task);
    }(std::move(task), result);
    // Waiting this way keeps the event loop turning, which the timers need. A task that throws
    // never fills the result and ends up here as well, so errors must be turned into values
    // beforehand. Aborting also means the coroutine can't write to the result after this function
    // has returned.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        qFatal("the operation did not end");
    return *result;
}

// Settings for an operation that starts even while the store is busy, leaves an empty notice on
// success and puts its prefix before an error text.
Operation refreshLike(bool silent)
{
    Operation operation;
    operation.skipWhileBusy = false;
    operation.silent = silent;
    operation.successNotice = QString();
    operation.failurePrefix = QStringLiteral("Refresh failed: ");
    return operation;
}

} // namespace

class OperationFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anOperationShowsItsStartAndItsEnd_data();
    void anOperationShowsItsStartAndItsEnd();
    void aStartThatIsNotAllowedChangesNothing_data();
    void aStartThatIsNotAllowedChangesNothing();
    void theAreasOwnStepsRunAtStartAndEnd();
    void aDestroyedStoreIsNeverResumed();
    void aLivingOwnerGetsTheResultOrTheError();
};

void OperationFrameTest::anOperationShowsItsStartAndItsEnd_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("failure"); // 0 none, 1 a refusal of the service, 2 another error
    QTest::addColumn<bool>("refusalsInWords");
    QTest::addColumn<QString>("noticeDuring");
    QTest::addColumn<QString>("noticeAfter");
    QTest::addColumn<bool>("succeeded");

    QTest::newRow("success") << false << 0 << false << ""
                             << "" << true;
    QTest::newRow("silent success keeps the notice") << true << 0 << false << "before"
                                                     << "" << true;
    QTest::newRow("failure: prefix and text form")
        << false << 1 << false << ""
        << "Refresh failed: VeluntApiException(500, boom)" << false;
    // With the words on, a refusal is shown as a plain sentence without the prefix. The next row
    // shows that this holds only for refusals of the service: another error keeps its prefix.
    QTest::newRow("refusal in the account's words") << false << 1 << true << ""
                                                    << "This username is already taken." << false;
    QTest::newRow("other error with the words on: prefix")
        << false << 2 << true << ""
        << "Refresh failed: Bad state: gone" << false;
    // Silence affects only the start: busy, notice and progress stay as they were, but a failure
    // still replaces the notice.
    QTest::newRow("silent failure still reports") << true << 2 << false << "before"
                                                  << "Refresh failed: Bad state: gone" << false;
}

void OperationFrameTest::anOperationShowsItsStartAndItsEnd()
{
    QFETCH(bool, silent);
    QFETCH(int, failure);
    QFETCH(bool, refusalsInWords);
    QFETCH(QString, noticeDuring);
    QFETCH(QString, noticeAfter);
    QFETCH(bool, succeeded);

    ProbeStore store;
    QSignalSpy told(&store, &VeluntStore::changed);
    Operation operation = refreshLike(silent);
    operation.refusalsInWords = refusalsInWords;
    // The flag also picks the error to throw: 409 with a known code that has its own sentence, or
    // 500 with a text that is shown as it is.
    const QJsonValue detail = refusalsInWords ? QJsonValue(QStringLiteral("username_taken"))
                                              : QJsonValue(QStringLiteral("boom"));
    const int status = refusalsInWords ? 409 : 500;
    // Stays empty for failure 0, and the probe then skips the call. The lambdas copy what they
    // need.
    std::function<void()> fail;
    if (failure == 1)
        fail = [status, detail] { throw VeluntApiException(status, detail); };
    else if (failure == 2)
        fail = [] { throw VeluntStateError(QStringLiteral("gone")); };

    QCOMPARE(finish(store.run(std::move(operation), fail)), succeeded);

    QCOMPARE(store.busyDuringSteps, !silent);
    QCOMPARE(store.noticeDuringSteps, noticeDuring);
    // A visible start sets progress back to 0; a silent one leaves the 0.5 the store began with.
    QCOMPARE(store.progressDuringSteps, silent ? 0.5 : 0.0);
    QCOMPARE(store.notice, noticeAfter);
    QVERIFY(!store.busy);
    // The start step tells the listeners, and the end step does on every path.
    QCOMPARE(told.count(), silent ? 1 : 2);
}

// The guard below asks for level 2, so 1 is refused and exactly 2 is enough. The last two rows
// differ only in whether a busy store stops the start.
void OperationFrameTest::aStartThatIsNotAllowedChangesNothing_data()
{
    QTest::addColumn<qint64>("level");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("skipWhileBusy");
    QTest::addColumn<bool>("runs");

    QTest::newRow("level below the console's") << qint64(1) << false << true << false;
    QTest::newRow("level enough") << qint64(2) << false << true << true;
    QTest::newRow("busy, skipped") << qint64(3) << true << true << false;
    QTest::newRow("busy, a refresh runs anyway") << qint64(3) << true << false << true;
}

void OperationFrameTest::aStartThatIsNotAllowedChangesNothing()
{
    QFETCH(qint64, level);
    QFETCH(bool, busy);
    QFETCH(bool, skipWhileBusy);
    QFETCH(bool, runs);

    ProbeStore store;
    // Stands for another operation that is already running.
    store.busy = busy;
    QSignalSpy told(&store, &VeluntStore::changed);
    Operation operation;
    operation.guard = OperationGuard::adminLevel([level] { return level; }, 2);
    operation.skipWhileBusy = skipWhileBusy;
    operation.successNotice = QStringLiteral("done");

    QCOMPARE(finish(store.run(std::move(operation))), runs);

    QCOMPARE(store.stepsRan, runs);
    // A refused start must leave no trace: the old notice stays and the listeners hear nothing,
    // while a run tells them twice.
    QCOMPARE(store.notice, runs ? QStringLiteral("done") : QStringLiteral("before"));
    QCOMPARE(told.count(), runs ? 2 : 0);
    // A refused start leaves the flag as it found it, so the operation already running still shows
    // as busy. One that runs clears the flag at its end, even if it was on before the start.
    QCOMPARE(store.busy, runs ? false : busy);
}

void OperationFrameTest::theAreasOwnStepsRunAtStartAndEnd()
{
    ProbeStore store;
    QStringList seen;
    Operation operation;
    operation.startNotice = QStringLiteral("Deleting a.pdf");
    // Records the busy flag at the moment of the call, which shows on which side of the switch
    // each step runs.
    const auto note = [&](const char *step) {
        seen.append(QLatin1String(step) + QLatin1String(store.busy ? ", busy on" : ", busy off"));
    };
    operation.onStart = [&] { note("start"); };
    operation.onEnd = [&] { note("end"); };
    connect(&store, &VeluntStore::changed, this, [&] { seen.append(QStringLiteral("told")); });

    QVERIFY(finish(store.run(std::move(operation))));

    QCOMPARE(store.noticeDuringSteps, QStringLiteral("Deleting a.pdf"));
    // The flag is switched first, then the area's own step runs, then the listeners are told. What
    // such a step changes is therefore in place when a view reads the store.
    QCOMPARE(seen,
        QStringList({ QStringLiteral("start, busy on"), QStringLiteral("told"),
            QStringLiteral("end, busy off"), QStringLiteral("told") }));
}

// A store destroyed while its operation waits: nothing after the wait runs,
// neither in the steps nor in the frame's end step.
void OperationFrameTest::aDestroyedStoreIsNeverResumed()
{
    auto store = std::make_unique<ProbeStore>();
    bool resumed = false;
    bool ended = false;
    // The coroutine runs at once up to its first wait, so the store is already busy on the next
    // line. The returned task is dropped on purpose, as nothing here waits for the end.
    store->waitThenMark(resumed, ended);
    QVERIFY(store->busy);

    store.reset();
    // The steps wait 20 ms, so 100 ms leaves time for a wrong resumption to show.
    QTest::qWait(100);

    QVERIFY(!resumed);
    QVERIFY(!ended);
}

// The counterpart to the test above: while the owner lives, the guard must pass on both a value
// and an exception unchanged.
void OperationFrameTest::aLivingOwnerGetsTheResultOrTheError()
{
    QObject owner;
    const auto value = []() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(1ms);
        co_return 7;
    };
    QCOMPARE(finish(whileAlive(&owner, value())), 7);

    const auto failing = []() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(1ms);
        throw VeluntStateError(QStringLiteral("no"));
    };
    // Turns the exception into text inside a coroutine, since the helper that runs tasks can hand
    // back only a value.
    const auto caught = [&]() -> QCoro::Task<QString> {
        try {
            co_await whileAlive(&owner, failing());
        } catch (const std::exception &error) {
            co_return errorText(error);
        }
        // Reached only if nothing was thrown; the empty text then fails the comparison.
        co_return QString();
    };
    QCOMPARE(finish(caught()), QStringLiteral("Bad state: no"));
}

// No window system is needed, but the application object is: its event loop drives the timers
// behind the waits.
QTEST_GUILESS_MAIN(OperationFrameTest)
#include "tst_operation_frame.moc"
