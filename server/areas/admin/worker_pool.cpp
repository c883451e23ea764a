/*
 * Runs queued tasks on a fixed set of threads and lets other threads wait for one task to finish.
 * Each thread loops in serve(): run() claims and runs due tasks until none is left, then the
 * thread sleeps until it is woken or a round has passed; the first thread also queues the
 * recurring tasks. m_mutex guards m_stopping and m_wakeups, while the jobs, the recurring entries
 * and the listener are read without a lock and so have to be set before start().
 */
#include "areas/admin/worker_pool.h"

#include "areas/admin/task_failure.h"
#include "areas/admin/worker_queue.h"
#include "storage/database.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// How long an idle worker sleeps before it looks at the queue again.
constexpr auto idleRound = std::chrono::seconds(1);

// An empty status, as for an id with no row, counts as unfinished. So does "pending" after a
// failed attempt, so await() keeps waiting through a retry.
bool finished(const QString &status)
{
    return status == QLatin1String("done") || status == QLatin1String("failed")
        || status == QLatin1String("quarantined");
}

} // namespace

WorkerPool::WorkerPool(const Database &database, const WorkerQueue &queue, int threads)
    : m_database(database)
    , m_queue(queue)
    , m_threadCount(std::max(1, threads))
{ }

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::addJob(const QString &kind, Job job)
{
    m_jobs.insert(kind, std::move(job));
}

void WorkerPool::addRecurring(const QString &kind, qint64 checkSeconds, std::function<bool()> isDue)
{
    m_recurring.append({ kind, checkSeconds, std::move(isDue), 0 });
}

void WorkerPool::setFailureListener(FailureListener listener)
{
    m_failureListener = std::move(listener);
}

void WorkerPool::start()
{
    // The process id keeps these names apart from those of another server process running at the
    // same time. Only thread 0 schedules, so the recurring entries need no lock once the threads
    // run.
    const QString prefix = QStringLiteral("worker-%1-").arg(QCoreApplication::applicationPid());
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this, id = prefix + QString::number(i), i] { serve(id, i == 0); });
}

void WorkerPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    m_finished.notify_all();
    // A running job is not interrupted, so join() lasts until it returns. A job must not call
    // stop(), since a thread cannot join itself.
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WorkerPool::wake()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_wakeups;
    }
    m_wakeUp.notify_all();
}

QString WorkerPool::await(const QString &taskId, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QString status = m_queue.statusOf(taskId);
    while (!finished(status) && std::chrono::steady_clock::now() < deadline) {
        std::unique_lock lock(m_mutex);
        if (m_stopping)
            break;
        // Woken when any task finishes; the short round covers one that
        // finished between the look and the wait.
        m_finished.wait_for(lock, std::chrono::milliseconds(100));
        lock.unlock();
        status = m_queue.statusOf(taskId);
    }
    return status;
}

void WorkerPool::serve(const QString &workerId, bool schedules)
{
    while (true) {
        quint64 seen = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            // Taken before the queue is looked at: if wake() raises the count from 4 to 5 during
            // run(), the wait below sees 5 != 4 and returns at once, so no wake-up is lost.
            seen = m_wakeups;
        }
        try {
            if (schedules)
                queueDueRecurring();
            run(workerId);
        } catch (const std::exception &failure) {
            // The queue itself failed (the database busy past its timeout):
            // the next round tries again.
            std::fprintf(stderr, "velunt-devserver: worker: %s\n", failure.what());
        }
        std::unique_lock lock(m_mutex);
        m_wakeUp.wait_for(lock, idleRound, [&] { return m_stopping || m_wakeups != seen; });
    }
    m_database.closeThreadConnection();
}

void WorkerPool::queueDueRecurring()
{
    const qint64 now = nowSeconds();
    for (Recurring &recurring : m_recurring) {
        if (now < recurring.nextCheck)
            continue;
        // Moved on before isDue() is asked, so one that throws is asked again only after
        // checkSeconds, not at the next round.
        recurring.nextCheck = now + recurring.checkSeconds;
        if (!m_queue.hasOpen(recurring.kind) && recurring.isDue())
            m_queue.enqueue(recurring.kind, {});
    }
}

// Runs due tasks until none is left.
void WorkerPool::run(const QString &workerId)
{
    while (const std::optional<WorkerTask> task = m_queue.claim(workerId)) {
        const Job job = m_jobs.value(task->kind);
        try {
            if (!job)
                throw TaskFailure(QStringLiteral("unknown_kind"), false,
                    QStringLiteral("no job runs tasks of kind %1").arg(task->kind));
            job(task->payload);
            // Inside the try as well: a DatabaseError here is recorded as a recoverable failure,
            // so a job that has done its work may run again.
            m_queue.complete(*task, workerId);
        } catch (const TaskFailure &failure) {
            m_queue.fail(*task, workerId, failure.category, failure.recoverable,
                QString::fromUtf8(failure.what()));
        } catch (const DatabaseError &failure) {
            m_queue.fail(*task, workerId, QStringLiteral("database"), true,
                QString::fromUtf8(failure.what()));
        } catch (const std::exception &failure) {
            const QString error = QString::fromUtf8(failure.what());
            m_queue.fail(*task, workerId, QStringLiteral("internal"), false, error);
            // Called on the worker's own thread, after the failure is recorded; with several
            // workers, two calls may overlap.
            if (m_failureListener)
                m_failureListener(task->kind, error);
        }
        m_finished.notify_all();
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
    }
}

std::function<ApiReply()> answerAfterTask(
    WorkerPool &pool, const QString &taskId, std::function<ApiReply()> answer)
{
    // The pool is held by reference, so it has to outlive the returned function.
    return [&pool, taskId, answer = std::move(answer)] {
        pool.wake();
        pool.await(taskId, taskAnswerWait);
        return answer();
    };
}
