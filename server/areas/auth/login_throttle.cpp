/*
 * Keeps one row per address with the length of its current run of failures and the time of the
 * last one. Sign-in asks for the lock first, then records a failure or a success; guess wraps the
 * first two of these around any other check.
 */
#include "areas/auth/login_throttle.h"

#include "engine/http_util.h"
#include "storage/database.h"

LoginThrottle::LoginThrottle(Database &database)
    : m_database(database)
{ }

void LoginThrottle::refuseWhenLocked(const QString &email) const
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT failures, last_failure_at FROM login_failures WHERE email = ?"),
        { email });
    if (!row || row->value(0).toInt() < lockAfter)
        return;
    // With the last failure at 1000 and a lock of 900 seconds, a try at 1600 waits 300 and one at
    // 1900 goes through.
    const qint64 wait = row->value(1).toLongLong() + lockSeconds - nowSeconds();
    if (wait > 0)
        throw retryLater(429, QStringLiteral("password_attempts_locked"), wait);
}

int LoginThrottle::recordFailure(const QString &email)
{
    const qint64 now = nowSeconds();
    // The CASE still sees the stored last_failure_at. After a lock has run out, the next failure
    // therefore starts again at 1.
    m_database.exec(QStringLiteral("INSERT INTO login_failures (email, failures, last_failure_at)"
                                   " VALUES (?, 1, ?) ON CONFLICT(email) DO UPDATE SET"
                                   " failures = CASE WHEN last_failure_at > ? THEN failures + 1"
                                   " ELSE 1 END, last_failure_at = excluded.last_failure_at"),
        { email, now, now - lockSeconds });
    return int(m_database.scalar(
        QStringLiteral("SELECT failures FROM login_failures WHERE email = ?"), { email }));
}

int LoginThrottle::failuresInRow(const QString &email) const
{
    return int(m_database.scalar(QStringLiteral("SELECT failures FROM login_failures"
                                                " WHERE email = ? AND last_failure_at > ?"),
        { email, nowSeconds() - lockSeconds }));
}

void LoginThrottle::recordSuccess(const QString &email)
{
    m_database.exec(QStringLiteral("DELETE FROM login_failures WHERE email = ?"), { email });
}

bool LoginThrottle::guess(const QString &email, const std::function<bool()> &isRight)
{
    refuseWhenLocked(email);
    if (isRight())
        return true;
    recordFailure(email);
    return false;
}
