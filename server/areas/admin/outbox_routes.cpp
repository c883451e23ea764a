// The realtime delivery console, for operations staff:
//   GET  /api/admin/outbox/summary
//   POST /api/admin/outbox/release-stale {"older_than_seconds"} (default 30)
//   POST /api/admin/outbox/wake-pending {"limit", "reset_attempts"} (100, false)
//   POST /api/admin/outbox/retry-failed {"limit", "reset_attempts"} (100, true)
// Each action answers {"summary": ...} as it stands after the change.
#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/server_context.h"
#include "realtime/event_outbox.h"
#include "storage/database.h"

#include <cmath>

namespace {

using Method = ApiRouter::Method;

// A week, 604800 seconds, is the largest age a request may name.
constexpr qint64 maxOlderThanSeconds = 7 * 24 * 3600;
constexpr int maxLimit = 1000;

// A whole JSON number within [least, most], the default when missing or null;
// 422 "invalid_<key>" otherwise.
qint64 integerIn(
    const QJsonObject &body, const QString &key, qint64 least, qint64 most, qint64 fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // JSON has one number type, so 3 and 3.0 both pass while 2.5 fails, as its floor is 2. The
    // bounds are compared as doubles before the cast, since converting a value such as 1e30 to
    // qint64 is undefined. The NaN fallback is never compared, because isDouble is tested first.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || number < double(least)
        || number > double(most))
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return qint64(number);
}

bool flag(const QJsonObject &body, const QString &key, bool fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // Text such as "true" or the number 1 is refused, since toBool would quietly turn it into
    // false.
    if (!value.isBool())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toBool();
}

// The range of 1 to 1000 is what makes narrowing the result to int lossless.
int limitOf(const ApiRequest &request)
{
    return int(integerIn(request.body, QStringLiteral("limit"), 1, maxLimit, 100));
}

// The deliverer hears of rows returned to delivery once they are committed.
// The action joins the audit trail.
ApiReply summaryAfter(ServerContext &context, const ApiRequest &request, const char *action,
    const QJsonObject &details)
{
    // Callers must make their change to the rows first, because the summary below is read here and
    // has to include it.
    Audit::record(context.database, request.user().userId, QString::fromLatin1(action),
        QStringLiteral("event_outbox"), details);
    // A nudge before the commit could wake the deliverer while the changed rows are not yet
    // visible to it. The callback holds the context by reference, so the context must live until
    // the commit.
    context.database.afterCommit([&context] { context.events.nudge(); });
    return QJsonObject { { QStringLiteral("summary"), context.events.rows().summary() } };
}

// Answers the bare summary, whereas the actions wrap theirs in a "summary" member.
ApiReply summary(ServerContext &context, const ApiRequest &)
{
    return context.events.rows().summary();
}

ApiReply releaseStale(ServerContext &context, const ApiRequest &request)
{
    // Zero is accepted as an age. A bad value throws here, before a row is touched.
    const qint64 seconds
        = integerIn(request.body, QStringLiteral("older_than_seconds"), 0, maxOlderThanSeconds, 30);
    context.events.rows().releaseStale(seconds);
    return summaryAfter(context, request, "outbox.release_stale",
        { { QStringLiteral("older_than_seconds"), seconds } });
}

ApiReply wakePending(ServerContext &context, const ApiRequest &request)
{
    // Both members are read before the rows change, so a 422 for either leaves the outbox as it
    // was.
    const int limit = limitOf(request);
    const bool reset = flag(request.body, QStringLiteral("reset_attempts"), false);
    context.events.rows().wakeDelayed(limit, reset);
    return summaryAfter(context, request, "outbox.wake_pending",
        { { QStringLiteral("limit"), limit }, { QStringLiteral("reset_attempts"), reset } });
}

ApiReply retryFailed(ServerContext &context, const ApiRequest &request)
{
    const int limit = limitOf(request);
    // The default is true here but false in wakePending, so an empty body resets the attempts of
    // failed rows and leaves those of delayed ones alone.
    const bool reset = flag(request.body, QStringLiteral("reset_attempts"), true);
    context.events.rows().retryFailed(limit, reset);
    return summaryAfter(context, request, "outbox.retry_failed",
        { { QStringLiteral("limit"), limit }, { QStringLiteral("reset_attempts"), reset } });
}

} // namespace

// The routes share one access level, so whoever may read the summary may also run the actions. The
// handlers keep a reference to the context, which must outlive the router's use of them.
void addOutboxRoutes(ApiRouter &router, ServerContext &context)
{
    const Access operations = Access::Admin { AdminLevel::operations };
    router.add(Method::Get, QStringLiteral("/api/admin/outbox/summary"), operations,
        withContext(context, summary));
    router.add(Method::Post, QStringLiteral("/api/admin/outbox/release-stale"), operations,
        withContext(context, releaseStale));
    router.add(Method::Post, QStringLiteral("/api/admin/outbox/wake-pending"), operations,
        withContext(context, wakePending));
    router.add(Method::Post, QStringLiteral("/api/admin/outbox/retry-failed"), operations,
        withContext(context, retryFailed));
}
