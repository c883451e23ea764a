#pragma once

#include "engine/http_util.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Database;
class WorkerQueue;

// The threads that run the queue's tasks, off the request threads: each takes
// the next due task, runs the job of its kind and records the outcome. A job
// throws TaskFailure to say why it failed; any other exception counts as an
// internal failure (blocked) and a DatabaseError as a recoverable one. Jobs
// that recur are queued by the pool itself whenever they are due and none of
// their kind waits already.
class WorkerPool
{
public:
    using Job = std::function<void(const QJsonObject &payload)>;
    // Told of every failure a job did not expect (not a TaskFailure).
    using FailureListener = std::function<void(const QString &kind, const QString &error)>;

    WorkerPool(const Database &database, const WorkerQueue &queue, int threads = 2);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Before start().
    void addJob(const QString &kind, Job job);
    // Queues a task of the kind whenever isDue answers true, asked every
    // checkSeconds (the first time at start).
    void addRecurring(const QString &kind, qint64 checkSeconds, std::function<bool()> isDue);
    void setFailureListener(FailureListener listener);

    void start();
    // Lets running jobs end, then ends the threads; tasks left wait for the next start.
    void stop();
    // New tasks were committed: look now rather than at the next round.
    void wake();
    // Waits until the task has finished (done, failed, quarantined) or the time
    // is up; answers its status then.
    QString await(const QString &taskId, std::chrono::milliseconds timeout);

private:
    struct Recurring
    {
        QString kind;
        qint64 checkSeconds;
        std::function<bool()> isDue;
        qint64 nextCheck = 0;
    };

    void serve(const QString &workerId, bool schedules);
    void queueDueRecurring();
    void run(const QString &workerId);

    const Database &m_database;
    const WorkerQueue &m_queue;
    int m_threadCount;
    QHash<QString, Job> m_jobs;
    QList<Recurring> m_recurring;
    FailureListener m_failureListener;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::condition_variable m_finished;
    bool m_stopping = false;
    quint64 m_wakeups = 0;
};

// For a handler whose answer needs the task its writes queued: once they are
// committed the workers are woken and the answer waits for the task, at most
// taskAnswerWait, then is made (whatever the task's outcome; one that runs
// late lands by itself).
constexpr std::chrono::seconds taskAnswerWait { 10 };
std::function<ApiReply()> answerAfterTask(
    WorkerPool &pool, const QString &taskId, std::function<ApiReply()> answer);
