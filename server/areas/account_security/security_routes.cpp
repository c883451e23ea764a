/*
 * Serves the security center: its summary, the list of device sessions, revoking them, signing
 * out, and reading and acknowledging security events. The handlers are thin: they take the caller
 * from the request, pass the user id to AccountSecurity and turn its answer into a reply or a 404.
 * The user id comes from the sign-in, not from path, query or body, so a request cannot name
 * another account.
 */
#include "areas/account_security/account_security.h"
#include "areas/account_security/account_security_area.h"
#include "areas/admin/audit.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"

namespace {

using Method = ApiRouter::Method;

// Applies when the query has no limit or one that is not a number.
constexpr int defaultEventLimit = 12;
// Keeps one request from asking for an unbounded part of the history.
constexpr int maxEventLimit = 100;

ApiReply summary(ServerContext &context, const ApiRequest &request)
{
    return AccountSecurity::summary(context.database, request.user().userId);
}

ApiReply devices(ServerContext &context, const ApiRequest &request)
{
    return AccountSecurity::deviceSessions(context.database, request.user());
}

ApiReply revokeDevice(ServerContext &context, const ApiRequest &request)
{
    const AuthUser &caller = request.user();
    const QString sessionId = request.pathArgs.value(0);
    // The caller's id goes along with the session id from the path. A false answer becomes 404,
    // and neither audit entry nor event is written.
    if (!AccountSecurity::revokeSession(
            context, caller.userId, sessionId, QStringLiteral("revoked_by_user")))
        throw ApiError(404, QStringLiteral("session_not_found"));
    // Written for the caller's own session too, with own_session telling the cases apart; the
    // event below is left out then.
    Audit::record(context.database, caller.userId, QStringLiteral("session.revoked"),
        QStringLiteral("session:") + sessionId,
        { { QStringLiteral("own_session"), sessionId == caller.sessionId } });
    // The caller's own session is gone with this; its event has no live session.
    if (sessionId != caller.sessionId)
        AccountSecurity::recordEvent(
            context.database, request, QStringLiteral("session_revoked"), QStringLiteral("info"));
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("revoked") } };
}

ApiReply revokeOthers(ServerContext &context, const ApiRequest &request)
{
    const AuthUser &caller = request.user();
    // May be 0 when no other session is open; the event and the audit entry are written all the
    // same.
    const int revoked = AccountSecurity::revokeOtherSessions(
        context, caller.userId, caller.sessionId, QStringLiteral("revoked_by_user"));
    AccountSecurity::recordEvent(context.database, request,
        QStringLiteral("other_sessions_revoked"), QStringLiteral("info"));
    Audit::record(context.database, caller.userId, QStringLiteral("session.others_revoked"),
        QStringLiteral("user:") + caller.userId, { { QStringLiteral("revoked"), revoked } });
    return QJsonObject { { QStringLiteral("revoked"), revoked } };
}

// Signing out ends the caller's own session: its tokens stop working at once.
ApiReply logout(ServerContext &context, const ApiRequest &request)
{
    const AuthUser &caller = request.user();
    // The result is ignored, so the answer is signed_out whether or not a session was still there
    // to revoke.
    AccountSecurity::revokeSession(
        context, caller.userId, caller.sessionId, QStringLiteral("signed_out"));
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("signed_out") } };
}

ApiReply events(ServerContext &context, const ApiRequest &request)
{
    bool numeric = false;
    int limit = request.queryValue(QStringLiteral("limit")).toInt(&numeric);
    // Numbers out of range are clamped, not refused: 0 and -5 become 1, 40 stays, 500 becomes 100.
    // Text that toInt() cannot read, or a number too large for an int, gives 12.
    limit = numeric ? std::clamp(limit, 1, maxEventLimit) : defaultEventLimit;
    return AccountSecurity::events(context.database, request.user().userId, limit);
}

ApiReply acknowledge(ServerContext &context, const ApiRequest &request)
{
    if (!AccountSecurity::acknowledgeEvent(
            context.database, request.user().userId, request.pathArgs.value(0)))
        throw ApiError(404, QStringLiteral("event_not_found"));
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("acknowledged") } };
}

} // namespace

void addSecurityRoutes(ApiRouter &router, ServerContext &context)
{
    // Fixes access and context for every route here, so the list below states only method, path
    // and handler.
    const auto add = [&](Method method, const char *pattern, ContextHandler handler) {
        router.add(method, QString::fromLatin1(pattern), Access::Authenticated,
            withContext(context, handler));
    };
    add(Method::Get, "/api/profile/security/summary", summary);
    add(Method::Get, "/api/profile/devices", devices);
    add(Method::Post, "/api/profile/devices/revoke-others", revokeOthers);
    // The {} is the segment the handler reads as pathArgs.value(0). This path is one segment
    // longer than revoke-others, so the two cannot match the same request.
    add(Method::Post, "/api/profile/devices/{}/revoke", revokeDevice);
    add(Method::Get, "/api/profile/security/events", events);
    add(Method::Post, "/api/profile/security/events/{}/ack", acknowledge);
    add(Method::Post, "/api/auth/logout", logout);
}
