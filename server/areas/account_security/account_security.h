#pragma once

#include "areas/auth/sessions.h"
#include "engine/http_util.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

struct ServerContext;
class Database;

// What the security center knows of an account: its device sessions with their
// fingerprint and risk, and the security events recorded for it.
namespace AccountSecurity {

// The network part of an address that the risk and the events name: the /24 of
// an IPv4 address, the /64 of an IPv6 one.
QString ipPrefix(const QString &ipAddress);

// A sign-in or registration on the calling device: starts the session, keeps
// its fingerprint, judges its risk from the account's earlier sessions and the
// failed sign-ins just before it, and records "sign_in" (and "new_device" for a
// device the account has not used before).
IssuedTokens startSession(ServerContext &context, const QString &userId, const ApiRequest &request,
    int failedSignInsBefore);

// Records one event for the account, tied to the caller's session and address.
void recordEvent(Database &database, const ApiRequest &request, const QString &eventType,
    const QString &severity);

// Ends one session of the account: its tokens stop working and its event
// channels close at once. False when the account has no live session of that id.
bool revokeSession(
    ServerContext &context, const QString &userId, const QString &sessionId, const QString &reason);
// Ends every live session of the account but the one kept, likewise; returns how many.
int revokeOtherSessions(ServerContext &context, const QString &userId, const QString &keptSessionId,
    const QString &reason);

// The account's sessions, live ones first, most recently seen first; "current"
// marks the caller's.
QJsonArray deviceSessions(Database &database, const AuthUser &caller);
// The newest events first, at most limit of them.
QJsonArray events(Database &database, const QString &userId, int limit);
bool acknowledgeEvent(Database &database, const QString &userId, const QString &eventId);
QJsonObject summary(Database &database, const QString &userId);

} // namespace AccountSecurity
