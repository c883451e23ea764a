/*
 * Issues, renews, checks and ends bearer tokens, keeping sessions, live pairs and spent refresh
 * tokens in the database. start opens a session with its first pair, authenticate finds the
 * session by the access token's hash, and refresh trades one pair for the next. A spent refresh
 * token leaves a record behind, which is how endReused recognises a second use and ends the
 * session. Revoked sessions keep their row with revoked_at set, so lookups must filter on it.
 */
#include "areas/auth/sessions.h"

#include "engine/secrets.h"
#include "storage/database.h"

QJsonObject IssuedTokens::toJson() const
{
    return { { QStringLiteral("access_token"), accessToken },
        { QStringLiteral("refresh_token"), refreshToken } };
}

Sessions::Sessions(Database &database, qint64 accessLifetimeSeconds, qint64 lastSeenIntervalSeconds)
    : m_database(database)
    , m_accessLifetimeSeconds(accessLifetimeSeconds)
    , m_lastSeenIntervalSeconds(lastSeenIntervalSeconds)
{ }

IssuedTokens Sessions::start(const QString &userId, const QString &deviceId)
{
    const qint64 now = nowSeconds();
    const QString sessionId = Secrets::newId();
    Transaction transaction(m_database);
    // Expired pairs of all users go here, so sign-ins trim the table as well as pruneExpired.
    m_database.exec(
        QStringLiteral("DELETE FROM token_pairs WHERE refresh_expires_at < ?"), { now });
    // A null QString would be bound as SQL NULL, so a missing device id is stored as an empty
    // string.
    m_database.exec(QStringLiteral("INSERT INTO device_sessions"
                                   " (id, user_id, device_id, created_at, last_seen_at)"
                                   " VALUES (?, ?, ?, ?, ?)"),
        { sessionId, userId, deviceId.isNull() ? QStringLiteral("") : deviceId, now, now });
    IssuedTokens tokens = issuePair(sessionId);
    transaction.commit();
    return tokens;
}

IssuedTokens Sessions::refresh(const QString &refreshToken)
{
    const QString hash = QString::fromLatin1(Secrets::sha256Hex(refreshToken));
    const std::optional<QSqlRecord> found = m_database.first(
        QStringLiteral("SELECT tp.session_id, tp.refresh_expires_at FROM token_pairs tp"
                       " JOIN device_sessions s ON s.id = tp.session_id"
                       " WHERE tp.refresh_hash = ? AND s.revoked_at IS NULL"),
        { hash });
    const qint64 now = nowSeconds();
    if (!found) {
        // No live pair matches: the token is unknown, already spent, or its session has ended.
        // endReused tells these cases apart, yet the client gets the same answer for all of them.
        endReused(hash, now);
        throw ApiError(401, QStringLiteral("invalid_refresh_token"));
    }
    const QString sessionId = found->value(0).toString();
    Transaction transaction(m_database);
    // The delete is what claims the token: of two requests that both found the row, only one sees
    // a count of 1.
    const int spent
        = m_database
              .exec(QStringLiteral("DELETE FROM token_pairs WHERE refresh_hash = ?"), { hash })
              .numRowsAffected();
    if (spent == 0) {
        // Another request spent it since it was looked up: the same token twice.
        transaction.commit();
        // endReused starts a transaction of its own, so this one is finished first.
        endReused(hash, now);
        throw ApiError(401, QStringLiteral("invalid_refresh_token"));
    }
    // The record keeps the token's original expiry, since after that time the token would be
    // refused anyway.
    m_database.exec(QStringLiteral("INSERT OR REPLACE INTO spent_refresh_tokens"
                                   " (refresh_hash, session_id, expires_at) VALUES (?, ?, ?)"),
        { hash, sessionId, found->value(1).toLongLong() });
    if (found->value(1).toLongLong() < now) {
        // The commit comes before the throw so that the expired pair stays deleted.
        transaction.commit();
        throw ApiError(401, QStringLiteral("invalid_refresh_token"));
    }
    IssuedTokens tokens = issuePair(sessionId);
    touch(sessionId, now);
    transaction.commit();
    return tokens;
}

void Sessions::pruneExpired() const
{
    const qint64 now = nowSeconds();
    m_database.exec(
        QStringLiteral("DELETE FROM token_pairs WHERE refresh_expires_at < ?"), { now });
    m_database.exec(
        QStringLiteral("DELETE FROM spent_refresh_tokens WHERE expires_at < ?"), { now });
}

QStringList Sessions::endAll(const QString &userId)
{
    const qint64 now = nowSeconds();
    // The ids are read before the update below, which sets revoked_at and would leave this query
    // with nothing to find.
    QSqlQuery live = m_database.exec(
        QStringLiteral("SELECT id FROM device_sessions WHERE user_id = ? AND revoked_at IS NULL"),
        { userId });
    QStringList ended;
    while (live.next())
        ended.append(live.value(0).toString());
    m_database.exec(QStringLiteral("DELETE FROM token_pairs WHERE session_id IN"
                                   " (SELECT id FROM device_sessions WHERE user_id = ?)"),
        { userId });
    m_database.exec(QStringLiteral("UPDATE device_sessions SET revoked_at = ?"
                                   " WHERE user_id = ? AND revoked_at IS NULL"),
        { now, userId });
    return ended;
}

void Sessions::endReused(const QString &refreshHash, qint64 now)
{
    // Expired records go first, so an old token shown again after its time no longer ends the
    // session.
    m_database.exec(
        QStringLiteral("DELETE FROM spent_refresh_tokens WHERE expires_at < ?"), { now });
    const std::optional<QSqlRecord> spent = m_database.first(
        QStringLiteral("SELECT session_id FROM spent_refresh_tokens WHERE refresh_hash = ?"),
        { refreshHash });
    if (!spent)
        return;
    const QString sessionId = spent->value(0).toString();
    Transaction transaction(m_database);
    m_database.exec(QStringLiteral("DELETE FROM token_pairs WHERE session_id = ?"), { sessionId });
    // The count is 0 when the session had already ended, so a further reuse does not call the
    // listener again.
    const int ended = m_database
                          .exec(QStringLiteral("UPDATE device_sessions SET revoked_at = ?"
                                               " WHERE id = ? AND revoked_at IS NULL"),
                              { now, sessionId })
                          .numRowsAffected();
    transaction.commit();
    if (ended > 0 && m_endListener)
        m_endListener({ sessionId });
}

AuthUser Sessions::authenticate(const QByteArray &authorizationHeader)
{
    const std::optional<QString> token = bearerToken(authorizationHeader);
    if (!token)
        throw ApiError(401, QStringLiteral("not_authenticated"));
    const std::optional<QSqlRecord> found = m_database.first(
        QStringLiteral("SELECT s.user_id, s.id, tp.access_expires_at, s.last_seen_at"
                       " FROM token_pairs tp"
                       " JOIN device_sessions s ON s.id = tp.session_id"
                       " WHERE tp.access_hash = ? AND s.revoked_at IS NULL"),
        { QString::fromLatin1(Secrets::sha256Hex(*token)) });
    if (!found)
        throw ApiError(401, QStringLiteral("not_authenticated"));
    const qint64 now = nowSeconds();
    // The token still works in the second it expires: issued at 1000 with a lifetime of 900
    // seconds, it passes at 1900 and is refused at 1901.
    if (found->value(2).toLongLong() < now)
        throw ApiError(401, QStringLiteral("token_expired"));
    AuthUser user { found->value(0).toString(), found->value(1).toString() };
    if (lastSeenDue(found->value(3).toLongLong(), now))
        touch(user.sessionId, now);
    return user;
}

IssuedTokens Sessions::issuePair(const QString &sessionId)
{
    const qint64 now = nowSeconds();
    IssuedTokens tokens { Secrets::newToken(), Secrets::newToken(), sessionId };
    m_database.exec(
        QStringLiteral("INSERT INTO token_pairs (session_id, access_hash, refresh_hash,"
                       " access_expires_at, refresh_expires_at) VALUES (?, ?, ?, ?, ?)"),
        { sessionId, QString::fromLatin1(Secrets::sha256Hex(tokens.accessToken)),
            QString::fromLatin1(Secrets::sha256Hex(tokens.refreshToken)),
            now + m_accessLifetimeSeconds, now + refreshLifetimeSeconds });
    return tokens;
}

bool Sessions::lastSeenDue(qint64 lastSeen, qint64 now) const
{
    // With the 60-second default and a last-seen time of 1000, 1059 is too early and 1060 is due.
    // touch has to keep the same boundary in its WHERE, or a due write would change nothing.
    return now - lastSeen >= m_lastSeenIntervalSeconds;
}

// Another request may have moved it since it was read; the condition keeps
// that from counting twice.
void Sessions::touch(const QString &sessionId, qint64 now)
{
    m_database.exec(QStringLiteral("UPDATE device_sessions SET last_seen_at = ?"
                                   " WHERE id = ? AND last_seen_at <= ?"),
        { now, sessionId, now - m_lastSeenIntervalSeconds });
}
