/*
 * Binds task kinds to the code that runs them and sets which tasks recur. The pool calls a job
 * with the JSON payload of its task, and the job reports failure by throwing. A backup is a chain
 * of two tasks: creating one queues the check of that copy, with its id as the payload. A separate
 * function turns the server's options into JSON that may be shown.
 */
#include "app/server_jobs.h"

#include "app/server_options.h"
#include "areas/admin/backups.h"
#include "areas/admin/operations.h"
#include "areas/admin/task_failure.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/email_codes.h"
#include "areas/auth/sessions.h"
#include "areas/books/library_jobs.h"
#include "areas/exchange/exchange_jobs.h"
#include "areas/server_context.h"

#include <thread>

namespace {

// How often the pool asks whether a backup is due, and how often it prunes.
constexpr qint64 backupCheckSeconds = 60;
constexpr qint64 pruneSeconds = 10 * 60;

// Old copies are pruned only after create() has returned, so a backup that throws removes none of
// them.
void makeBackup(ServerContext &context)
{
    const Operations &operations = context.operations;
    const QString id = operations.backups.create();
    operations.backups.prune();
    // Checking is a task of its own, so its failure does not count as a failure to create. The
    // "backup_id" key must match the one the "backup_verify" job reads.
    operations.queue.enqueue(
        QStringLiteral("backup_verify"), { { QStringLiteral("backup_id"), id } });
    operations.pool.wake();
}

void pruneExpired(ServerContext &context)
{
    context.sessions.pruneExpired();
    context.emailCodes.pruneExpired();
    context.operations.queue.pruneFinished();
}

// {"hold_seconds": n} waits first; {"fail": category, "recoverable": bool}
// fails so; {"crash": true} throws what no job expects.
void probe(const QJsonObject &payload)
{
    // A missing or non-integer value counts as 0, and the clamp bounds how long a worker is held:
    // 45 waits 30 seconds, -5 does not wait.
    const int hold = std::clamp(payload.value(QStringLiteral("hold_seconds")).toInt(), 0, 30);
    std::this_thread::sleep_for(std::chrono::seconds(hold));
    // Tested before "fail", so a payload with both crashes. With neither, the probe ends normally
    // and the task succeeds.
    if (payload.value(QStringLiteral("crash")).toBool())
        throw std::runtime_error("the probe crashed");
    const QString category = payload.value(QStringLiteral("fail")).toString();
    if (!category.isEmpty())
        throw TaskFailure(category, payload.value(QStringLiteral("recoverable")).toBool(),
            QStringLiteral("the probe failed as asked (%1)").arg(category));
}

} // namespace

void addServerJobs(WorkerPool &pool, ServerContext &context, bool testMode)
{
    // The jobs copy this pointer and run after this function has returned, so the context must
    // outlive the pool's use of them.
    ServerContext *server = &context;
    pool.addJob(LibraryJobs::readMetadataKind, [server](const QJsonObject &payload) {
        LibraryJobs::readMetadata(
            server->database, server->books, server->options.dataDir, payload);
    });
    pool.addJob(ExchangeJobs::classifyKind, [server](const QJsonObject &payload) {
        ExchangeJobs::classify(server->exchange, payload);
    });
    pool.addJob(
        QStringLiteral("backup_create"), [server](const QJsonObject &) { makeBackup(*server); });
    pool.addJob(QStringLiteral("backup_verify"), [server](const QJsonObject &payload) {
        server->operations.backups.verify(payload.value(QStringLiteral("backup_id")).toString());
    });
    pool.addJob(
        QStringLiteral("prune_expired"), [server](const QJsonObject &) { pruneExpired(*server); });
    // The kind must equal that of a job added above. The pool asks every 60 seconds, but isDue()
    // decides, so the real interval is the backup's own.
    pool.addRecurring(QStringLiteral("backup_create"), backupCheckSeconds,
        [server] { return server->operations.backups.isDue(); });
    pool.addRecurring(QStringLiteral("prune_expired"), pruneSeconds, [] { return true; });
    if (testMode)
        pool.addJob(QStringLiteral("probe"), probe);
}

// Options are listed one by one, so a new one stays out until it is added here. Keep demoPassword
// and demoEmail out.
QJsonObject shareableConfiguration(const ServerOptions &options)
{
    const EngineLimits &limits = options.engineLimits;
    return { { QStringLiteral("server"), QStringLiteral("velunt-devserver") },
        { QStringLiteral("port"), options.port }, { QStringLiteral("data_dir"), options.dataDir },
        { QStringLiteral("test_mode"), options.testMode },
        { QStringLiteral("dev_codes"), options.devCodes },
        { QStringLiteral("seed_demo"), options.seedDemo },
        { QStringLiteral("access_token_ttl_seconds"), options.accessTokenLifetimeSeconds },
        { QStringLiteral("account_rate_limit"), options.accountRequestsPerMinute },
        { QStringLiteral("cloud_quota_bytes"), options.cloudQuotaBytes },
        { QStringLiteral("max_file_size_bytes"), options.maxCloudFileBytes },
        { QStringLiteral("backup_interval_seconds"), options.backupIntervalSeconds },
        { QStringLiteral("header_timeout_seconds"), qint64(limits.headerTimeout.count()) },
        { QStringLiteral("idle_timeout_seconds"), qint64(limits.idleTimeout.count()) },
        { QStringLiteral("max_connections"), limits.maxConnections } };
}
