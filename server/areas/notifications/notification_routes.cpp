/*
 * Serves the signed-in user's notification summary and list over HTTP. Both handlers take the user
 * id from the request's session user, not from a parameter, so a caller gets only their own
 * notifications; the queries are left to Notifications.
 */
#include "areas/notifications/notifications.h"
#include "areas/notifications/notifications_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

// "limit": 1 to maxListLimit (larger values are cut down), defaultListLimit when absent.
int listLimit(const ApiRequest &request)
{
    const QString typed = request.queryValue(QStringLiteral("limit")).trimmed();
    if (typed.isEmpty())
        return Notifications::defaultListLimit;
    bool numeric = false;
    const int limit = typed.toInt(&numeric);
    // toInt also fails on a number too big for int, so 500 is cut down to 100 below, but
    // 99999999999 is refused like 0 or "abc".
    if (!numeric || limit < 1)
        throw ApiError(422, QStringLiteral("invalid_limit"));
    return std::min(limit, Notifications::maxListLimit);
}

ApiReply summary(ServerContext &context, const ApiRequest &request)
{
    return context.notifications.summary(request.user().userId);
}

ApiReply list(ServerContext &context, const ApiRequest &request)
{
    // Just "true" and "1" switch the filter on; other values, "TRUE" included, list everything
    // rather than fail.
    const QString unreadOnly = request.queryValue(QStringLiteral("unread_only")).trimmed();
    return context.notifications.list(request.user().userId,
        unreadOnly == QLatin1String("true") || unreadOnly == QLatin1String("1"),
        listLimit(request));
}

} // namespace

void addNotificationRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/notifications/summary"), Access::Authenticated,
        withContext(context, summary));
    router.add(Method::Get, QStringLiteral("/api/notifications"), Access::Authenticated,
        withContext(context, list));
}
