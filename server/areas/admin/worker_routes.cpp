// The worker queue as the operations console sees it: its summary, and the
// operator's actions, each answering {"summary": ...} after it. A member left
// out takes its default; one of the wrong type or out of range is refused
// with 422 "invalid_<member>".
#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/admin/operations.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"

#include <cmath>

namespace {

using Method = ApiRouter::Method;

// The most minutes a release may look back (a year) and tasks one action may change.
constexpr qint64 maxMinutes = 365LL * 24 * 60;
constexpr qint64 maxLimit = 1000;

qint64 wholeNumber(
    const QJsonObject &body, const QString &key, qint64 fallback, qint64 least, qint64 most)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined())
        return fallback;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < double(least)
        || number > double(most))
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return qint64(number);
}

bool flag(const QJsonObject &body, const QString &key, bool fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isBool())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toBool();
}

ApiReply summary(ServerContext &context, const ApiRequest &)
{
    return context.operations.queue.summary();
}

// The answer of an action: the summary as it stands after it. Tasks it made
// due are taken at once, not at the workers' next round. The action joins the
// audit trail.
ApiReply afterAction(ServerContext &context, const ApiRequest &request, const char *action,
    const QJsonObject &details)
{
    Audit::record(context.database, request.user().userId, QString::fromLatin1(action),
        QStringLiteral("worker_queue"), details);
    WorkerPool &pool = context.operations.pool;
    context.database.afterCommit([&pool] { pool.wake(); });
    return QJsonObject { { QStringLiteral("summary"), context.operations.queue.summary() } };
}

ApiReply releaseStale(ServerContext &context, const ApiRequest &request)
{
    const qint64 minutes
        = wholeNumber(request.body, QStringLiteral("older_than_minutes"), 30, 0, maxMinutes);
    context.operations.queue.releaseStale(minutes * 60);
    return afterAction(context, request, "workers.release_stale",
        { { QStringLiteral("older_than_minutes"), minutes } });
}

ApiReply quarantine(ServerContext &context, const ApiRequest &request)
{
    const qint64 limit = wholeNumber(request.body, QStringLiteral("limit"), 100, 1, maxLimit);
    context.operations.queue.quarantineBlocked(int(limit));
    return afterAction(
        context, request, "workers.quarantine_blocked", { { QStringLiteral("limit"), limit } });
}

ApiReply retry(ServerContext &context, const ApiRequest &request)
{
    const qint64 limit = wholeNumber(request.body, QStringLiteral("limit"), 100, 1, maxLimit);
    const bool reset = flag(request.body, QStringLiteral("reset_attempts"), false);
    context.operations.queue.retryRecoverable(int(limit), reset);
    return afterAction(context, request, "workers.retry_recoverable",
        { { QStringLiteral("limit"), limit }, { QStringLiteral("reset_attempts"), reset } });
}

} // namespace

void addWorkerRoutes(ApiRouter &router, ServerContext &context)
{
    const Access operations = Access::Admin { AdminLevel::operations };
    router.add(Method::Get, QStringLiteral("/api/admin/workers/summary"), operations,
        withContext(context, summary));
    router.add(Method::Post, QStringLiteral("/api/admin/workers/release-stale"), operations,
        withContext(context, releaseStale));
    router.add(Method::Post, QStringLiteral("/api/admin/workers/quarantine-unrecoverable-failed"),
        operations, withContext(context, quarantine));
    router.add(Method::Post, QStringLiteral("/api/admin/workers/retry-recoverable-failed"),
        operations, withContext(context, retry));
}
