#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class Database;

// A task a worker has taken: what to do (its kind and payload) and the how
// many-th attempt this is.
struct WorkerTask
{
    QString id;
    QString kind;
    QJsonObject payload;
    int attempts = 0;
    int maxAttempts = 0;
};

// The server's background jobs as rows of worker_tasks. A task is "pending"
// until a worker leases it ("running", locked_by and locked_at set, the lease
// running out after leaseSeconds), then "done", or "pending" again after a
// recoverable failure while attempts remain, or "failed": recoverable ones an
// operator may retry, blocked ones (the same input fails the same way) are
// moved to "quarantined". A lease that runs out, as when a worker dies with
// its task, counts as a recoverable failure.
class WorkerQueue
{
public:
    static constexpr qint64 leaseSeconds = 10 * 60;
    static constexpr int defaultMaxAttempts = 3;
    // The bounds of the summary: its recent tasks, each error text, the
    // sample ids of a group.
    static constexpr int recentTasks = 20;
    static constexpr qsizetype maxErrorLength = 300;
    static constexpr int sampleIds = 5;

    explicit WorkerQueue(const Database &database);

    // Queues a task in the caller's transaction, so the workers see it only
    // once what asked for it is committed; answers its id.
    QString enqueue(const QString &kind, const QJsonObject &payload,
        int maxAttempts = defaultMaxAttempts) const;
    // Whether a task of the kind waits or runs.
    bool hasOpen(const QString &kind) const;
    // How many tasks have the status.
    qint64 countWithStatus(const QString &status) const;
    // "pending", "running", "done", "failed", "quarantined", or empty for none.
    QString statusOf(const QString &id) const;

    // The due task that waited longest, leased to the worker; expired leases
    // are taken back first.
    std::optional<WorkerTask> claim(const QString &workerId) const;
    // The outcome of a leased task; dropped when the lease was taken away
    // meanwhile (released as stale, or run out), since another worker may
    // hold the task now.
    void complete(const WorkerTask &task, const QString &workerId) const;
    void fail(const WorkerTask &task, const QString &workerId, const QString &category,
        bool recoverable, const QString &message) const;

    // At start: every task still "running" was held by a server that is gone
    // (a crash, a kill), so none of its workers will finish it; it waits again.
    void releaseAbandoned() const;

    // The operator's actions; each answers how many tasks it changed.
    int releaseStale(qint64 olderThanSeconds) const;
    int quarantineBlocked(int limit) const;
    int retryRecoverable(int limit, bool resetAttempts) const;
    // Forgets finished tasks after a day and quarantined ones after 30, so
    // the table stays small.
    void pruneFinished() const;

    // {"statuses", "pending", "terminal_failures", "diagnostics", "recent"}.
    QJsonObject summary() const;

private:
    void takeBackExpiredLeases(qint64 now) const;
    QJsonObject diagnostics() const;

    const Database &m_database;
};
