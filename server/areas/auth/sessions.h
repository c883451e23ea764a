#pragma once

#include "engine/http_util.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// An access and refresh token as handed to the client; only their hashes are stored.
struct IssuedTokens
{
    QString accessToken;
    QString refreshToken;
    QString sessionId; // the device session the pair belongs to; not sent

    QJsonObject toJson() const;
};

// Device sessions and their bearer tokens. A session is one sign-in on one device;
// it holds exactly one live token pair, replaced whole by every refresh.
//
// Whoever commits the end of a session tells the event channels, which close
// what the session opened (see EventHub::endSessions).
class Sessions
{
public:
    // Told, after the commit, of the sessions an end of this class's own ended.
    using EndListener = std::function<void(const QStringList &sessionIds)>;

    static constexpr qint64 defaultAccessLifetimeSeconds = 15 * 60;
    static constexpr qint64 refreshLifetimeSeconds = 30 * 24 * 60 * 60;
    static constexpr qint64 defaultLastSeenIntervalSeconds = 60;

    // A session's last-seen time moves at most once per lastSeenIntervalSeconds,
    // so a request that only reads writes nothing in between.
    Sessions(Database &database, qint64 accessLifetimeSeconds,
        qint64 lastSeenIntervalSeconds = defaultLastSeenIntervalSeconds);
    // Set once, before the server serves.
    void setEndListener(EndListener listener) { m_endListener = std::move(listener); }

    // A new device session for the user with its first token pair.
    IssuedTokens start(const QString &userId, const QString &deviceId);

    // Spends the refresh token: its pair (access token included) stops working and
    // a new pair takes its place. Unknown, spent or expired → 401 "invalid_refresh_token".
    // A token that was already spent means two holders of one session: the
    // session ends, so neither the thief nor the owner keeps it.
    IssuedTokens refresh(const QString &refreshToken);

    // Ends every session of the user (a password reset), inside the caller's
    // transaction; answers the sessions it ended, for the caller to announce
    // once that transaction is committed.
    [[nodiscard]] QStringList endAll(const QString &userId);

    // The caller named by an "authorization" header value; 401 "not_authenticated"
    // when missing or unknown, "token_expired" when the access token ran out.
    // Writes only when the session's last-seen time is due to move.
    AuthUser authenticate(const QByteArray &authorizationHeader);

    // Forgets token pairs whose refresh token has run out and spent refresh
    // tokens past the time they would have: nothing can use them any more.
    void pruneExpired() const;

private:
    IssuedTokens issuePair(const QString &sessionId);
    void touch(const QString &sessionId, qint64 now);
    bool lastSeenDue(qint64 lastSeen, qint64 now) const;
    void endReused(const QString &refreshHash, qint64 now);

    Database &m_database;
    qint64 m_accessLifetimeSeconds;
    qint64 m_lastSeenIntervalSeconds;
    EndListener m_endListener;
};
