/*
 * Exposes two server queues to QML, each as plain counts plus list models. The start methods are
 * the way in for QML: they launch a coroutine and drop its task, so the outcome comes back through
 * the busy, notice and count properties, which share viewChanged. The methods that return a task
 * do the same work for C++ callers that want to await it. The counts and lists change only in the
 * apply method, which reset() uses too, and the repairs go through the private runAction.
 */
#pragma once

#include "features/admin/admin_console.h"

#include <QtQml/qqmlregistration.h>

// The background worker queue and its three repairs.
class WorkerConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool workerBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString workerNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerPending READ workerPending NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerRunning READ workerRunning NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerRecoverableFailed READ workerRecoverableFailed NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerBlockedFailed READ workerBlockedFailed NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerQuarantined READ workerQuarantined NOTIFY viewChanged)
    Q_PROPERTY(RecordListModelBase *workerDiagnosticGroups READ groupsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *workerTasks READ tasksModel CONSTANT)

public:
    using AdminConsole::AdminConsole;

    qint64 workerPending() const { return m_workerPending; }
    qint64 workerRunning() const { return m_workerRunning; }
    qint64 workerRecoverableFailed() const { return m_workerRecoverableFailed; }
    qint64 workerBlockedFailed() const { return m_workerBlockedFailed; }
    qint64 workerQuarantined() const { return m_workerQuarantined; }
    // C++ gets the typed model read-only here, while QML receives the same object through
    // groupsModel() as its base type.
    const RecordListModel<VeluntWorkerDiagnosticGroup> &workerDiagnosticGroups() const
    {
        return m_workerDiagnosticGroups;
    }
    const RecordListModel<VeluntWorkerTask> &workerTasks() const { return m_workerTasks; }

    QCoro::Task<> refreshWorkerOps(bool silent = false);
    // Fills the fields without calling notifyListeners(), so a direct caller has to do that
    // afterwards, as reset() does.
    void _applyWorkerSummary(const VeluntWorkerSummary &summary);
    QCoro::Task<> releaseStaleWorkerLocks();
    QCoro::Task<> quarantineUnrecoverableWorkerTasks();
    QCoro::Task<> retryRecoverableWorkerTasks();
    void reset() override;

    // Dropping the task does not stop the work: a QCoro task starts at once and runs on without
    // its handle.
    Q_INVOKABLE void startRefresh(bool silent = false) { refreshWorkerOps(silent); }
    Q_INVOKABLE void startReleaseStaleWorkerLocks() { releaseStaleWorkerLocks(); }
    Q_INVOKABLE void startQuarantineUnrecoverableWorkerTasks()
    {
        quarantineUnrecoverableWorkerTasks();
    }
    Q_INVOKABLE void startRetryRecoverableWorkerTasks() { retryRecoverableWorkerTasks(); }

private:
    using Send = QCoro::Task<VeluntWorkerSummary> (AdminApi::*)();
    // The strings are taken by value because the repairs return this task without awaiting it;
    // references to their temporary strings would dangle at the first suspension. A request that
    // needs arguments does not fit Send.
    QCoro::Task<> runAction(Send send, QString successNotice, QString failurePrefix);
    // The address of a member stays the same for the console's whole life, which is why the model
    // properties can be CONSTANT; new answers change the rows inside the model.
    RecordListModelBase *groupsModel() { return &m_workerDiagnosticGroups; }
    RecordListModelBase *tasksModel() { return &m_workerTasks; }

    // The counts start at 0, so before the first answer a queue looks the same as an empty one.
    qint64 m_workerPending = 0;
    qint64 m_workerRunning = 0;
    qint64 m_workerRecoverableFailed = 0;
    qint64 m_workerBlockedFailed = 0;
    qint64 m_workerQuarantined = 0;
    RecordListModel<VeluntWorkerDiagnosticGroup> m_workerDiagnosticGroups { this };
    RecordListModel<VeluntWorkerTask> m_workerTasks { this };
};

// Realtime delivery: the outbox of events on their way to the sockets.
class OutboxConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool outboxBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString outboxNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxPending READ outboxPending NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxDelayed READ outboxDelayed NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxLocked READ outboxLocked NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxFailed READ outboxFailed NOTIFY viewChanged)
    Q_PROPERTY(RecordListModelBase *outboxEvents READ eventsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *outboxByType READ byTypeModel CONSTANT)
    // The first type of outboxByType in the service's order; empty without one.
    Q_PROPERTY(QString outboxLeadingType READ outboxLeadingType NOTIFY viewChanged)

public:
    using AdminConsole::AdminConsole;

    qint64 outboxPending() const { return m_outboxPending; }
    // Comes from statuses alone, so it is 0 when the service lists no delayed count.
    qint64 outboxDelayed() const { return m_outboxDelayed; }
    qint64 outboxLocked() const { return m_outboxLocked; }
    qint64 outboxFailed() const { return m_outboxFailed; }
    const RecordListModel<VeluntOutboxEvent> &outboxEvents() const { return m_outboxEvents; }
    const RecordListModel<CountEntry> &outboxByType() const { return m_outboxByType; }
    QString outboxLeadingType() const
    {
        // Worked out from row 0 on each read, so there is no separate field to keep in step with
        // the list. The isEmpty() test keeps at(0) away from an empty model.
        return m_outboxByType.isEmpty() ? QString() : m_outboxByType.at(0).key;
    }

    QCoro::Task<> refreshOutboxOps(bool silent = false);
    // Expects a whole summary: every count and both lists are overwritten, and nothing is merged
    // with the previous answer.
    void _applyOutboxSummary(const VeluntOutboxSummary &summary);
    QCoro::Task<> releaseStaleOutboxLocks();
    QCoro::Task<> wakePendingOutboxTasks();
    QCoro::Task<> retryFailedOutboxTasks();
    void reset() override;

    Q_INVOKABLE void startRefresh(bool silent = false) { refreshOutboxOps(silent); }
    Q_INVOKABLE void startReleaseStaleOutboxLocks() { releaseStaleOutboxLocks(); }
    Q_INVOKABLE void startWakePendingOutboxTasks() { wakePendingOutboxTasks(); }
    Q_INVOKABLE void startRetryFailedOutboxTasks() { retryFailedOutboxTasks(); }

private:
    using Send = QCoro::Task<VeluntOutboxSummary> (AdminApi::*)();
    // Send here returns an outbox summary, so a worker request passed by mistake does not compile.
    QCoro::Task<> runAction(Send send, QString successNotice, QString failurePrefix);
    RecordListModelBase *eventsModel() { return &m_outboxEvents; }
    RecordListModelBase *byTypeModel() { return &m_outboxByType; }

    qint64 m_outboxPending = 0;
    qint64 m_outboxDelayed = 0;
    qint64 m_outboxLocked = 0;
    // Holds the failed count from statuses, or the summary's terminalFailures when there is none.
    qint64 m_outboxFailed = 0;
    RecordListModel<VeluntOutboxEvent> m_outboxEvents { this };
    RecordListModel<CountEntry> m_outboxByType { this };
};
