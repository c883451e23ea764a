/*
 * Judges how risky a sign-in is, stores the verdict with its device session, and keeps a log of
 * security events per account. startSession drives the sign-in path: judgeSignIn compares the
 * request with the account's earlier sessions, the result goes into the new device_sessions row,
 * and insertEvent logs what happened. The two revoke functions change the tables inside a
 * transaction and close the realtime channels only after the commit. The remaining functions turn
 * those rows into JSON or acknowledge an event, with queries bound to one user id. State lives in
 * the device_sessions, token_pairs and security_events tables, not in this code.
 */
#include "areas/account_security/account_security.h"

#include "areas/server_context.h"
#include "engine/secrets.h"
#include "realtime/event_hub.h"
#include "storage/database.h"

#include <QHostAddress>
#include <QJsonDocument>

namespace AccountSecurity {

namespace {

// Failed sign-ins in a row before a successful one that make it a risky one.
constexpr int riskyFailedSignIns = 3;
constexpr int maxListedSessions = 50;

// The position in this list is the rank, lowest first; higherRisk compares nothing but these
// indexes, so reordering the entries changes every verdict.
const QStringList riskOrder { QStringLiteral("normal"), QStringLiteral("low"),
    QStringLiteral("elevated"), QStringLiteral("high"), QStringLiteral("critical") };

// A tie keeps left. A level missing from the list has index -1, so it loses to any listed one.
QString higherRisk(const QString &left, const QString &right)
{
    return riskOrder.indexOf(right) > riskOrder.indexOf(left) ? right : left;
}

// The verdict on one sign-in. The level only ever rises as reasons are added, so the order of the
// checks does not affect it.
struct Risk
{
    QString level = QStringLiteral("normal");
    QStringList reasons;

    // Each reason is kept even when it does not raise the level: "low" and then "elevated" gives
    // level "elevated" with both reasons listed.
    void add(const QString &reason, const QString &reasonLevel)
    {
        reasons.append(reason);
        level = higherRisk(level, reasonLevel);
    }
};

// Must run before the new session's row exists, because that row would count as an earlier session
// of the same device. A new device on a new network after 3 failed sign-ins collects all three
// reasons and ends at "high".
Risk judgeSignIn(Database &database, const QString &userId, const QString &deviceId,
    const QString &prefix, int failedSignInsBefore)
{
    Risk risk;
    // Revoked sessions count too, so a device stays known after it is signed out. With no earlier
    // session there is nothing to compare, so a first sign-in is neither a new device nor a new
    // network.
    const qint64 earlier = database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM device_sessions WHERE user_id = ?"), { userId });
    if (earlier > 0) {
        const qint64 sameDevice = database.scalar(
            QStringLiteral(
                "SELECT COUNT(*) FROM device_sessions WHERE user_id = ? AND device_id = ?"),
            { userId, deviceId });
        if (sameDevice == 0)
            risk.add(QStringLiteral("new_device"), QStringLiteral("low"));
        // The rows hold full addresses, so each one is reduced to its prefix here before
        // comparing. Moving to another address within the same network therefore raises no reason.
        bool knownPrefix = false;
        QSqlQuery addresses = database.exec(
            QStringLiteral("SELECT DISTINCT ip_address FROM device_sessions WHERE user_id = ?"),
            { userId });
        while (addresses.next())
            knownPrefix = knownPrefix || ipPrefix(addresses.value(0).toString()) == prefix;
        if (!knownPrefix)
            risk.add(QStringLiteral("new_ip_prefix"), QStringLiteral("elevated"));
    }
    if (failedSignInsBefore >= riskyFailedSignIns)
        risk.add(QStringLiteral("failed_sign_ins"), QStringLiteral("high"));
    return risk;
}

void insertEvent(Database &database, const QString &userId, const QString &sessionId,
    const ClientInfo &client, const QString &eventType, const QString &severity)
{
    // seq is one higher than the largest in the whole table, across all accounts, and 1 when the
    // table is empty. It keeps the order of events written within the same second, which
    // created_at cannot tell apart.
    database.exec(QStringLiteral("INSERT INTO security_events (id, user_id, session_id, event_type,"
                                 " severity, ip_prefix, user_agent, seq, created_at) VALUES"
                                 " (?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM"
                                 " security_events), ?)"),
        { Secrets::newId(), userId, sessionId, eventType, severity, ipPrefix(client.ipAddress),
            client.userAgent, nowSeconds() });
}

QJsonValue timeOrNull(const QVariant &seconds)
{
    return seconds.isNull() ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(isoTime(seconds.toLongLong()));
}

// Expects a row of the query in deviceSessions, since suspicious_events is computed there and is
// no column of the table.
QJsonObject sessionJson(const QSqlQuery &row, const QString &callerSessionId)
{
    const QString id = row.value(QStringLiteral("id")).toString();
    const QVariant revokedReason = row.value(QStringLiteral("revoked_reason"));
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("user_agent"), row.value(QStringLiteral("user_agent")).toString() },
        { QStringLiteral("ip_address"), row.value(QStringLiteral("ip_address")).toString() },
        { QStringLiteral("risk_level"), row.value(QStringLiteral("risk_level")).toString() },
        { QStringLiteral("risk_reasons"),
            QJsonDocument::fromJson(row.value(QStringLiteral("risk_reasons")).toByteArray())
                .array() },
        { QStringLiteral("suspicious_events"),
            row.value(QStringLiteral("suspicious_events")).toLongLong() },
        { QStringLiteral("revoked"), !row.value(QStringLiteral("revoked_at")).isNull() },
        { QStringLiteral("revoked_reason"),
            revokedReason.isNull() ? QJsonValue(QJsonValue::Null)
                                   : QJsonValue(revokedReason.toString()) },
        { QStringLiteral("current"), id == callerSessionId },
        { QStringLiteral("last_seen_at"), timeOrNull(row.value(QStringLiteral("last_seen_at"))) },
        { QStringLiteral("created_at"), timeOrNull(row.value(QStringLiteral("created_at"))) },
    };
}

} // namespace

QString ipPrefix(const QString &ipAddress)
{
    QHostAddress address(ipAddress);
    // IPv4 is tried first because this conversion also accepts IPv4-mapped IPv6 addresses. Their
    // first 64 bits are all zero, so the IPv6 branch would put every such client into one network.
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    // Clearing the last byte turns an address ending in .77 into one ending in .0/24.
    if (isIpv4)
        return QHostAddress(ipv4 & 0xFFFFFF00u).toString() + QStringLiteral("/24");
    // Text that is no IP address yields an empty prefix; two such addresses compare as equal in
    // judgeSignIn.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return QString();
    // Bytes 8 to 15 are the lower 64 bits, the part that differs between hosts of one /64.
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int index = 8; index < 16; ++index)
        bytes[index] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

IssuedTokens startSession(ServerContext &context, const QString &userId, const ApiRequest &request,
    int failedSignInsBefore)
{
    const ClientInfo client = request.client();
    const QString deviceId = request.deviceId();
    const Risk risk = judgeSignIn(
        context.database, userId, deviceId, ipPrefix(client.ipAddress), failedSignInsBefore);
    // The session has to be started first: the update below fills in its row by id, and the events
    // refer to it.
    IssuedTokens tokens = context.sessions.start(userId, deviceId);
    Transaction transaction(context.database);
    context.database.exec(
        QStringLiteral("UPDATE device_sessions SET ip_address = ?, user_agent = ?,"
                       " risk_level = ?, risk_reasons = ? WHERE id = ?"),
        { client.ipAddress, client.userAgent, risk.level,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(risk.reasons))
                                  .toJson(QJsonDocument::Compact)),
            tokens.sessionId });
    insertEvent(context.database, userId, tokens.sessionId, client, QStringLiteral("sign_in"),
        QStringLiteral("info"));
    if (risk.reasons.contains(QStringLiteral("new_device")))
        insertEvent(context.database, userId, tokens.sessionId, client,
            QStringLiteral("new_device"), QStringLiteral("warning"));
    // "high" is the top level judgeSignIn can give, and only repeated failed sign-ins lead to it.
    // Such a sign-in on a new device logs three events: sign_in, new_device and
    // suspicious_sign_in.
    if (risk.level == QLatin1String("high"))
        insertEvent(context.database, userId, tokens.sessionId, client,
            QStringLiteral("suspicious_sign_in"), QStringLiteral("critical"));
    transaction.commit();
    return tokens;
}

void recordEvent(Database &database, const ApiRequest &request, const QString &eventType,
    const QString &severity)
{
    const AuthUser &caller = request.user();
    insertEvent(database, caller.userId, caller.sessionId, request.client(), eventType, severity);
}

bool revokeSession(
    ServerContext &context, const QString &userId, const QString &sessionId, const QString &reason)
{
    Database &database = context.database;
    Transaction transaction(database);
    // Matching only unrevoked rows keeps the time and reason of the first revocation; a repeated
    // call changes no row and returns false.
    const QSqlQuery revoked = database.exec(
        QStringLiteral("UPDATE device_sessions SET revoked_at = ?, revoked_reason = ?"
                       " WHERE id = ? AND user_id = ? AND revoked_at IS NULL"),
        { nowSeconds(), reason, sessionId, userId });
    const bool found = revoked.numRowsAffected() == 1;
    // Only the account's own session loses its tokens: another user's id changes nothing.
    database.exec(QStringLiteral("DELETE FROM token_pairs WHERE session_id IN"
                                 " (SELECT id FROM device_sessions WHERE id = ? AND user_id = ?)"),
        { sessionId, userId });
    transaction.commit();
    // Channels are closed after the commit, so no client is cut off for a revocation that was not
    // stored.
    if (found)
        context.realtime.endSessions({ sessionId });
    return found;
}

int revokeOtherSessions(ServerContext &context, const QString &userId, const QString &keptSessionId,
    const QString &reason)
{
    Database &database = context.database;
    Transaction transaction(database);
    // The ids are collected before the update below, after which revoked_at IS NULL would no
    // longer match these sessions.
    QSqlQuery live = database.exec(QStringLiteral("SELECT id FROM device_sessions WHERE user_id = ?"
                                                  " AND id <> ? AND revoked_at IS NULL"),
        { userId, keptSessionId });
    QStringList ended;
    while (live.next())
        ended.append(live.value(0).toString());
    // Unlike the other two statements this one does not ask for live sessions, so tokens left on
    // revoked ones go too.
    database.exec(QStringLiteral("DELETE FROM token_pairs WHERE session_id IN (SELECT id FROM"
                                 " device_sessions WHERE user_id = ? AND id <> ?)"),
        { userId, keptSessionId });
    database.exec(QStringLiteral("UPDATE device_sessions SET revoked_at = ?, revoked_reason = ?"
                                 " WHERE user_id = ? AND id <> ? AND revoked_at IS NULL"),
        { nowSeconds(), reason, userId, keptSessionId });
    transaction.commit();
    context.realtime.endSessions(ended);
    return int(ended.size());
}

QJsonArray deviceSessions(Database &database, const AuthUser &caller)
{
    // "revoked_at IS NOT NULL" is 0 for live sessions and so sorts them first; past the limit,
    // revoked sessions are dropped before live ones. Events of severity "info", such as a plain
    // sign_in, do not count as suspicious.
    QSqlQuery rows = database.exec(
        QStringLiteral("SELECT s.*, (SELECT COUNT(*) FROM security_events e WHERE e.session_id"
                       " = s.id AND e.severity IN ('warning', 'high', 'critical'))"
                       " AS suspicious_events FROM device_sessions s WHERE s.user_id = ?"
                       " ORDER BY s.revoked_at IS NOT NULL, s.last_seen_at DESC, s.created_at DESC"
                       " LIMIT ?"),
        { caller.userId, maxListedSessions });
    QJsonArray sessions;
    while (rows.next())
        sessions.append(sessionJson(rows, caller.sessionId));
    return sessions;
}

QJsonArray events(Database &database, const QString &userId, int limit)
{
    QSqlQuery rows = database.exec(
        QStringLiteral("SELECT id, event_type, severity, ip_prefix, user_agent, session_id,"
                       " acknowledged, created_at FROM security_events WHERE user_id = ?"
                       " ORDER BY seq DESC LIMIT ?"),
        { userId, limit });
    QJsonArray list;
    while (rows.next()) {
        // The values are read by position, so they must follow the column order of the SELECT.
        list.append(QJsonObject {
            { QStringLiteral("id"), rows.value(0).toString() },
            { QStringLiteral("event_type"), rows.value(1).toString() },
            { QStringLiteral("severity"), rows.value(2).toString() },
            { QStringLiteral("ip_prefix"), rows.value(3).toString() },
            { QStringLiteral("user_agent"), rows.value(4).toString() },
            { QStringLiteral("session_id"), rows.value(5).toString() },
            { QStringLiteral("acknowledged"), rows.value(6).toBool() },
            { QStringLiteral("created_at"), timeOrNull(rows.value(7)) },
        });
    }
    return list;
}

bool acknowledgeEvent(Database &database, const QString &userId, const QString &eventId)
{
    database.exec(QStringLiteral("UPDATE security_events SET acknowledged = 1"
                                 " WHERE id = ? AND user_id = ?"),
        { eventId, userId });
    // Looks for the event instead of counting changed rows, so acknowledging twice still returns
    // true; false means the account has no such event.
    return database.scalar(
               QStringLiteral("SELECT COUNT(*) FROM security_events WHERE id = ? AND user_id = ?"),
               { eventId, userId })
        == 1;
}

// Revoked sessions are only counted and do not affect the risk. Live sessions at "low" and
// "elevated" plus a revoked one at "high" give 2 active, 1 revoked, 1 risky and "elevated" as the
// highest.
QJsonObject summary(Database &database, const QString &userId)
{
    QString highest = QStringLiteral("normal");
    qint64 active = 0;
    qint64 revoked = 0;
    qint64 risky = 0;
    QSqlQuery rows = database.exec(
        QStringLiteral("SELECT revoked_at IS NOT NULL, risk_level FROM device_sessions"
                       " WHERE user_id = ?"),
        { userId });
    while (rows.next()) {
        if (rows.value(0).toBool()) {
            ++revoked;
            continue;
        }
        const QString level = rows.value(1).toString();
        ++active;
        if (level != QLatin1String("normal") && level != QLatin1String("low"))
            ++risky;
        highest = higherRisk(highest, level);
    }
    const qint64 critical
        = database.scalar(QStringLiteral("SELECT COUNT(*) FROM security_events WHERE user_id = ?"
                                         " AND severity = 'critical' AND acknowledged = 0"),
            { userId });
    return {
        { QStringLiteral("active_sessions"), active },
        { QStringLiteral("revoked_sessions"), revoked },
        { QStringLiteral("risky_sessions"), risky },
        { QStringLiteral("unacknowledged_critical"), critical },
        { QStringLiteral("highest_risk"), highest },
    };
}

} // namespace AccountSecurity
