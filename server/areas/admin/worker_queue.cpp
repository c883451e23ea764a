/*
 * Keeps background tasks as rows of worker_tasks and moves them from state to state. enqueue()
 * adds a row that is due at once, claim() leases the one due longest and counts the attempt, and
 * complete() or fail() settles it if the worker still holds it. The object has no state of its own
 * but the database reference, so what the workers share is in the rows. The operator's actions
 * move tasks in bulk by their status, and summary() reports on the whole table.
 */
#include "areas/admin/worker_queue.h"

#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const char *const statuses[] = { "pending", "running", "failed", "done", "quarantined" };

// Seconds before a recoverable failure is tried again: 10, 20, 40, … at most 5 minutes.
qint64 backoffSeconds(int attempts)
{
    // The clamp keeps the shift within 0 to 5 however large the count grows: attempt 6 gives 10 <<
    // 5 = 320, cut to 300, and so does each later one.
    return std::min<qint64>(qint64(10) << std::clamp(attempts - 1, 0, 5), 300);
}

QString cut(const QString &text)
{
    return text.left(WorkerQueue::maxErrorLength);
}

// What an operator should do about a group of failures.
QString recommendedAction(const QString &category, bool recoverable)
{
    // Recoverable wins over the category. Of the blocked failures, integrity and internal ones
    // need someone to look at the cause; the rest, such as bad_input or not_found, can be set
    // aside.
    if (recoverable)
        return QStringLiteral("retry");
    if (category == QLatin1String("integrity") || category == QLatin1String("internal"))
        return QStringLiteral("inspect");
    return QStringLiteral("quarantine");
}

QJsonObject countsOf(QSqlQuery rows)
{
    QJsonObject counts;
    while (rows.next())
        counts.insert(rows.value(0).toString(), rows.value(1).toLongLong());
    return counts;
}

} // namespace

WorkerQueue::WorkerQueue(const Database &database)
    : m_database(database)
{ }

QString WorkerQueue::enqueue(const QString &kind, const QJsonObject &payload, int maxAttempts) const
{
    const QString id = Secrets::newId();
    const qint64 now = nowSeconds();
    // run_after is the present time, so the task is due as soon as the workers can see it. A
    // maxAttempts below 1 is raised to 1.
    m_database.exec(QStringLiteral("INSERT INTO worker_tasks (id, kind, payload, status,"
                                   " max_attempts, run_after, created_at, updated_at)"
                                   " VALUES (?, ?, ?, 'pending', ?, ?, ?, ?)"),
        { id, kind, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)),
            std::max(1, maxAttempts), now, now, now });
    return id;
}

// A task waiting out its backoff is pending and counts as open. A failed one does not, so the pool
// may queue a recurring kind again after a final failure.
bool WorkerQueue::hasOpen(const QString &kind) const
{
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM worker_tasks WHERE kind = ?"
                                            " AND status IN ('pending', 'running')"),
               { kind })
        > 0;
}

qint64 WorkerQueue::countWithStatus(const QString &status) const
{
    return m_database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM worker_tasks WHERE status = ?"), { status });
}

QString WorkerQueue::statusOf(const QString &id) const
{
    const std::optional<QSqlRecord> row
        = m_database.first(QStringLiteral("SELECT status FROM worker_tasks WHERE id = ?"), { id });
    return row ? row->value(0).toString() : QString();
}

void WorkerQueue::takeBackExpiredLeases(qint64 now) const
{
    const QString lost = QStringLiteral("the worker's lease ran out");
    // The order matters: tasks with no attempts left are failed first, since the second statement
    // puts the other expired ones back to pending without looking at their attempts. With
    // max_attempts 3, a lease lost on attempt 3 fails the task, one lost on attempt 2 lets it wait
    // again.
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = 'failed',"
                                   " failure_category = 'timeout', recoverable = 1,"
                                   " last_error = ?, locked_by = NULL, locked_at = NULL,"
                                   " updated_at = ? WHERE status = 'running'"
                                   " AND lease_expires_at < ? AND attempts >= max_attempts"),
        { lost, now, now });
    // run_after is left as it was, already due when the task was claimed, so there is no backoff
    // here and the claim under way may take the task itself.
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = 'pending', last_error = ?,"
                                   " locked_by = NULL, locked_at = NULL, updated_at = ?"
                                   " WHERE status = 'running' AND lease_expires_at < ?"),
        { lost, now, now });
}

std::optional<WorkerTask> WorkerQueue::claim(const QString &workerId) const
{
    const qint64 now = nowSeconds();
    // Selecting and leasing belong in one transaction: apart, two workers could pick the same
    // pending row.
    Transaction transaction(m_database);
    takeBackExpiredLeases(now);
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT id, kind, payload, attempts, max_attempts FROM worker_tasks"
                       " WHERE status = 'pending' AND run_after <= ?"
                       " ORDER BY run_after, rowid LIMIT 1"),
        { now });
    if (!row) {
        // Committed even with nothing to run, so that the leases taken back above stay taken back.
        transaction.commit();
        return std::nullopt;
    }
    // The attempt is counted when it starts, not when it ends, so one cut short by a crash counts
    // too.
    WorkerTask task { row->value(0).toString(), row->value(1).toString(),
        QJsonDocument::fromJson(row->value(2).toString().toUtf8()).object(),
        row->value(3).toInt() + 1, row->value(4).toInt() };
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = 'running', attempts = ?,"
                                   " locked_by = ?, locked_at = ?, lease_expires_at = ?,"
                                   " updated_at = ? WHERE id = ?"),
        { task.attempts, workerId, now, now + leaseSeconds, now, task.id });
    transaction.commit();
    return task;
}

void WorkerQueue::complete(const WorkerTask &task, const QString &workerId) const
{
    const qint64 now = nowSeconds();
    // finished_at starts the day after which pruneFinished() deletes the row. The tests on status
    // and locked_by are what drops a late result: they match no row, and the caller is not told.
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = 'done', last_error = '',"
                                   " failure_category = NULL, recoverable = NULL,"
                                   " locked_by = NULL, locked_at = NULL, updated_at = ?,"
                                   " finished_at = ? WHERE id = ? AND status = 'running'"
                                   " AND locked_by = ?"),
        { now, now, task.id, workerId });
}

void WorkerQueue::fail(const WorkerTask &task, const QString &workerId, const QString &category,
    bool recoverable, const QString &message) const
{
    const qint64 now = nowSeconds();
    // With maxAttempts 3, a recoverable failure waits 10 seconds after attempt 1 and 20 after
    // attempt 2; after attempt 3 the task is failed but still marked recoverable, which
    // retryRecoverable() looks for. A blocked failure ends the task on any attempt.
    const bool again = recoverable && task.attempts < task.maxAttempts;
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = ?, failure_category = ?,"
                                   " recoverable = ?, last_error = ?, run_after = ?,"
                                   " locked_by = NULL, locked_at = NULL, updated_at = ?"
                                   " WHERE id = ? AND status = 'running' AND locked_by = ?"),
        { again ? QStringLiteral("pending") : QStringLiteral("failed"), category,
            recoverable ? 1 : 0, cut(message), now + (again ? backoffSeconds(task.attempts) : 0),
            now, task.id, workerId });
}

void WorkerQueue::releaseAbandoned() const
{
    // Takes running rows whatever their worker or lease, so it has to come before the workers
    // start, or it would release tasks in progress. The attempts already counted stay.
    m_database.exec(QStringLiteral("UPDATE worker_tasks SET status = 'pending', locked_by = NULL,"
                                   " locked_at = NULL, updated_at = ? WHERE status = 'running'"),
        { nowSeconds() });
}

int WorkerQueue::releaseStale(qint64 olderThanSeconds) const
{
    const qint64 now = nowSeconds();
    // Compares the time of the claim, not the end of the lease, so 0 releases every running task.
    // The job itself is not stopped, and as run_after is now, another worker may start the same
    // task while the first goes on.
    return m_database
        .exec(QStringLiteral("UPDATE worker_tasks SET status = 'pending', locked_by = NULL,"
                             " locked_at = NULL, run_after = ?, updated_at = ?"
                             " WHERE status = 'running' AND locked_at <= ?"),
            { now, now, now - olderThanSeconds })
        .numRowsAffected();
}

int WorkerQueue::quarantineBlocked(int limit) const
{
    // Those that failed longest ago go first. The new updated_at also starts the 30 days that
    // pruneFinished() counts.
    return m_database
        .exec(QStringLiteral("UPDATE worker_tasks SET status = 'quarantined', updated_at = ?"
                             " WHERE id IN (SELECT id FROM worker_tasks WHERE status = 'failed'"
                             " AND recoverable = 0 ORDER BY updated_at, rowid LIMIT ?)"),
            { nowSeconds(), limit })
        .numRowsAffected();
}

// A retry without resetting keeps the attempts made and allows one more.
int WorkerQueue::retryRecoverable(int limit, bool resetAttempts) const
{
    const qint64 now = nowSeconds();
    // The CASE expressions see the row's old values. Without a reset, a task at 3 of 3 becomes 3
    // of 4, so the next claim is attempt 4 and its failure is final; with a reset it becomes 0 of
    // 3.
    return m_database
        .exec(QStringLiteral("UPDATE worker_tasks SET status = 'pending', run_after = ?,"
                             " updated_at = ?, attempts = CASE WHEN ? THEN 0 ELSE attempts END,"
                             " max_attempts = CASE WHEN ? THEN max_attempts"
                             " ELSE MAX(max_attempts, attempts + 1) END"
                             " WHERE id IN (SELECT id FROM worker_tasks WHERE status = 'failed'"
                             " AND recoverable = 1 ORDER BY updated_at, rowid LIMIT ?)"),
            { now, now, resetAttempts ? 1 : 0, resetAttempts ? 1 : 0, limit })
        .numRowsAffected();
}

void WorkerQueue::pruneFinished() const
{
    const qint64 now = nowSeconds();
    // Failed tasks are kept whatever their age, until an operator retries or quarantines them.
    m_database.exec(QStringLiteral("DELETE FROM worker_tasks WHERE status = 'done'"
                                   " AND finished_at < ?"),
        { now - 24 * 60 * 60 });
    m_database.exec(QStringLiteral("DELETE FROM worker_tasks WHERE status = 'quarantined'"
                                   " AND updated_at < ?"),
        { now - 30 * 24 * 60 * 60 });
}

QJsonObject WorkerQueue::summary() const
{
    const QJsonObject byStatus = countsOf(m_database.exec(
        QStringLiteral("SELECT status, COUNT(*) FROM worker_tasks GROUP BY status")));
    QJsonObject counts;
    // Going through the fixed list shows a status with no tasks as 0 rather than leaving it out.
    for (const char *status : statuses)
        counts.insert(QLatin1String(status), byStatus.value(QLatin1String(status)).toInteger());
    QJsonArray recent;
    QSqlQuery rows = m_database.exec(
        QStringLiteral("SELECT id, kind, status, attempts, max_attempts, last_error"
                       " FROM worker_tasks ORDER BY created_at DESC, rowid DESC LIMIT ?"),
        { recentTasks });
    while (rows.next()) {
        recent.append(QJsonObject { { QStringLiteral("id"), rows.value(0).toString() },
            { QStringLiteral("kind"), rows.value(1).toString() },
            { QStringLiteral("status"), rows.value(2).toString() },
            { QStringLiteral("attempts"), rows.value(3).toLongLong() },
            { QStringLiteral("max_attempts"), rows.value(4).toLongLong() },
            { QStringLiteral("last_error"), rows.value(5).toString() } });
    }
    return { { QStringLiteral("statuses"), counts },
        { QStringLiteral("pending"), counts.value(QStringLiteral("pending")) },
        { QStringLiteral("terminal_failures"), counts.value(QStringLiteral("failed")) },
        { QStringLiteral("diagnostics"), diagnostics() }, { QStringLiteral("recent"), recent } };
}

// The failed tasks by category, the largest group first.
QJsonObject WorkerQueue::diagnostics() const
{
    QJsonArray groups;
    // MIN makes a group recoverable only if each task in it is: flags 1, 1, 0 give 0. A missing
    // flag counts as 0.
    QSqlQuery rows = m_database.exec(
        QStringLiteral("SELECT COALESCE(failure_category, 'unknown') AS category, COUNT(*),"
                       " MIN(COALESCE(recoverable, 0)) FROM worker_tasks WHERE status = 'failed'"
                       " GROUP BY category ORDER BY COUNT(*) DESC, category"));
    while (rows.next()) {
        const QString category = rows.value(0).toString();
        const bool recoverable = rows.value(2).toInt() == 1;
        const QString ofGroup = QStringLiteral(" FROM worker_tasks WHERE status = 'failed'"
                                               " AND COALESCE(failure_category, 'unknown') = ?");
        QJsonArray ids;
        QString sample;
        QSqlQuery samples = m_database.exec(QStringLiteral("SELECT id, last_error") + ofGroup
                + QStringLiteral(" ORDER BY updated_at DESC, rowid DESC LIMIT ?"),
            { category, sampleIds });
        while (samples.next()) {
            ids.append(samples.value(0).toString());
            // The rows come newest first, so this keeps the latest error text that is not empty
            // among the sampled tasks.
            if (sample.isEmpty())
                sample = samples.value(1).toString();
        }
        groups.append(QJsonObject { { QStringLiteral("category"), category },
            { QStringLiteral("count"), rows.value(1).toLongLong() },
            { QStringLiteral("recoverable"), recoverable },
            { QStringLiteral("recommended_action"), recommendedAction(category, recoverable) },
            { QStringLiteral("sample_error"), sample },
            { QStringLiteral("kinds"),
                countsOf(m_database.exec(QStringLiteral("SELECT kind, COUNT(*)") + ofGroup
                        + QStringLiteral(" GROUP BY kind ORDER BY COUNT(*) DESC, kind"),
                    { category })) },
            { QStringLiteral("sample_task_ids"), ids } });
    }
    // The condition is joined to the SQL as it stands, so it must be a fixed text as below, never
    // a value from a request.
    const auto failed = [this](const char *condition) {
        return m_database.scalar(
            QStringLiteral("SELECT COUNT(*) FROM worker_tasks WHERE ") + QLatin1String(condition));
    };
    return { { QStringLiteral("recoverable_failed"),
                 failed("status = 'failed' AND recoverable = 1") },
        { QStringLiteral("blocked_failed"),
            failed("status = 'failed' AND COALESCE(recoverable, 0) = 0") },
        { QStringLiteral("quarantined"), failed("status = 'quarantined'") },
        { QStringLiteral("groups"), groups },
        { QStringLiteral("failed_total"), failed("status = 'failed'") },
        { QStringLiteral("top_failed_kinds"),
            countsOf(m_database.exec(
                QStringLiteral("SELECT kind, COUNT(*) FROM worker_tasks WHERE status = 'failed'"
                               " GROUP BY kind ORDER BY COUNT(*) DESC, kind LIMIT 5"))) } };
}
