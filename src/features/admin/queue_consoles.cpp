/*
 * Loads and repairs two server queues, the background workers and the realtime outbox, and keeps
 * the last answer for the views. Refreshes and repairs share one path: steps awaits a request and
 * hands the summary to the console's apply method, while runOperation runs steps under an
 * Operation that carries the failure prefix. The repairs differ only in the AdminApi method and
 * the texts they give to runAction. A reset pushes a default summary through the same apply
 * method, so it covers the same fields as an answer.
 */
#include "features/admin/queue_consoles.h"

QCoro::Task<> WorkerConsole::refreshWorkerOps(bool silent)
{
    // The lambda captures by reference and is itself a coroutine, so it must stay a named local of
    // this frame until runOperation has finished with it.
    const auto steps = [&]() -> QCoro::Task<> {
        _applyWorkerSummary(co_await whileAlive(this, m_api.adminWorkerSummary()));
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Worker ops unavailable: ")), steps);
}

void WorkerConsole::_applyWorkerSummary(const VeluntWorkerSummary &summary)
{
    m_workerPending = summary.pending;
    // Without a running count in statuses this shows 0 instead of keeping the previous answer's
    // number.
    m_workerRunning = countOf(summary.statuses, QStringLiteral("running")).value_or(0);
    m_workerRecoverableFailed = summary.diagnostics.recoverableFailed;
    m_workerBlockedFailed = summary.diagnostics.blockedFailed;
    m_workerQuarantined = summary.diagnostics.quarantined;
    showInPlace(m_workerDiagnosticGroups, summary.diagnostics.groups);
    showInPlace(m_workerTasks, summary.recent);
}

// The answer carries the queue as the action left it; nothing is reloaded.
QCoro::Task<> WorkerConsole::runAction(Send send, QString successNotice, QString failurePrefix)
{
    const auto steps = [&]() -> QCoro::Task<> {
        // The notice comes after the answer, so a request that throws leaves the old counts in
        // place and the success text unwritten.
        _applyWorkerSummary(co_await whileAlive(this, (m_api.*send)()));
        m_notice = successNotice;
    };
    // Only failurePrefix may be moved away here, because steps still reads successNotice through a
    // reference.
    co_await runOperation(*this, status(),
        commandOperation(AdminLevels::operations, std::move(failurePrefix)), steps);
}

QCoro::Task<> WorkerConsole::releaseStaleWorkerLocks()
{
    return runAction(&AdminApi::releaseStaleWorkers, QStringLiteral("Stale worker locks released"),
        QStringLiteral("Release failed: "));
}

QCoro::Task<> WorkerConsole::quarantineUnrecoverableWorkerTasks()
{
    return runAction(&AdminApi::quarantineUnrecoverableWorkers,
        QStringLiteral("Unrecoverable failed tasks moved to quarantine"),
        QStringLiteral("Quarantine failed: "));
}

QCoro::Task<> WorkerConsole::retryRecoverableWorkerTasks()
{
    return runAction(&AdminApi::retryRecoverableWorkers,
        QStringLiteral("Recoverable failed tasks returned to retry queue"),
        QStringLiteral("Recoverable retry failed: "));
}

void WorkerConsole::reset()
{
    clearStatus();
    _applyWorkerSummary(VeluntWorkerSummary());
    // This change does not pass through runOperation, so the listeners have to be told here.
    notifyListeners();
}

QCoro::Task<> OutboxConsole::refreshOutboxOps(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        _applyOutboxSummary(co_await whileAlive(this, m_api.adminOutboxSummary()));
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Realtime delivery unavailable: ")), steps);
}

void OutboxConsole::_applyOutboxSummary(const VeluntOutboxSummary &summary)
{
    // Inside this method the lambda hides the status() that the operations pass to runOperation.
    const auto status
        = [&](const char *name) { return countOf(summary.statuses, QString::fromLatin1(name)); };
    // A count in statuses wins even when it is 0: with pending 0 there and 6 in summary.pending
    // the view shows 0, and it shows 6 only when statuses has no such count.
    m_outboxPending = status("pending").value_or(summary.pending);
    m_outboxDelayed = status("delayed").value_or(0);
    m_outboxLocked = status("locked").value_or(0);
    // Failed has a second source in terminalFailures, unlike delayed and locked, which drop to 0.
    m_outboxFailed = status("failed").value_or(summary.terminalFailures);
    showInPlace(m_outboxEvents, summary.recent);
    showInPlace(m_outboxByType, summary.byType);
}

QCoro::Task<> OutboxConsole::runAction(Send send, QString successNotice, QString failurePrefix)
{
    const auto steps = [&]() -> QCoro::Task<> {
        _applyOutboxSummary(co_await whileAlive(this, (m_api.*send)()));
        m_notice = successNotice;
    };
    co_await runOperation(*this, status(),
        commandOperation(AdminLevels::operations, std::move(failurePrefix)), steps);
}

QCoro::Task<> OutboxConsole::releaseStaleOutboxLocks()
{
    return runAction(&AdminApi::releaseStaleOutboxEvents,
        QStringLiteral("Stale realtime locks released"),
        QStringLiteral("Realtime release failed: "));
}

QCoro::Task<> OutboxConsole::wakePendingOutboxTasks()
{
    return runAction(&AdminApi::wakePendingOutboxEvents,
        QStringLiteral("Delayed realtime events woke up"),
        QStringLiteral("Realtime wake failed: "));
}

QCoro::Task<> OutboxConsole::retryFailedOutboxTasks()
{
    return runAction(&AdminApi::retryFailedOutboxEvents,
        QStringLiteral("Failed realtime events returned to delivery"),
        QStringLiteral("Realtime retry failed: "));
}

void OutboxConsole::reset()
{
    clearStatus();
    _applyOutboxSummary(VeluntOutboxSummary());
    notifyListeners();
}
