/*
 * Issues and checks one-time e-mail codes, keeping a hash, an expiry and a count of wrong guesses
 * per address and purpose. issue passes the lock, the cooldown and the quota before it stores a
 * code and mails it. consume passes the same lock, then either spends the code or counts a wrong
 * guess, and the last allowed guess locks the address. Requests are logged in a table of their
 * own, because the code row is replaced each time and could not show how many were sent.
 */
#include "areas/auth/email_codes.h"

#include "areas/auth/outbox.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

namespace {

// The purpose and address are part of the hashed text, so a code is worthless
// for any other address or purpose.
QString codeHash(const QString &email, const QString &purpose, const QString &code)
{
    return QString::fromLatin1(
        Secrets::sha256Hex(purpose + QLatin1Char('\n') + email + QLatin1Char('\n') + code));
}

QString mailSubject(const QString &purpose)
{
    if (purpose == QLatin1String("register"))
        return QStringLiteral("Velunt registration code");
    if (purpose == QLatin1String("login"))
        return QStringLiteral("Velunt sign-in code");
    return QStringLiteral("Velunt password reset code");
}

} // namespace

EmailCodes::EmailCodes(Database &database, const Outbox &outbox, EmailCodePolicy policy)
    : m_database(database)
    , m_outbox(outbox)
    , m_policy(policy)
{ }

bool EmailCodes::isKnownPurpose(const QString &purpose)
{
    return purpose == QLatin1String("register") || purpose == QLatin1String("login")
        || purpose == QLatin1String("password_reset") || purpose == QLatin1String("email_change");
}

// Both refusals come before any write, so a refused request neither replaces the live code nor
// uses up the quota.
IssuedEmailCode EmailCodes::issue(const QString &email, const QString &purpose)
{
    const qint64 now = nowSeconds();
    refuseWhenAttemptsLocked(email, now);
    refuseWhenThrottled(email, purpose, now);
    IssuedEmailCode issued { Secrets::newEmailCode(), m_policy.cooldownSeconds, 0 };
    Transaction transaction(m_database);
    m_database.exec(QStringLiteral("DELETE FROM email_code_requests WHERE requested_at <= ?"),
        { now - m_policy.windowSeconds });
    // Replacing the row also sets wrong_attempts back to 0, so each new code has its full number
    // of guesses.
    m_database.exec(
        QStringLiteral("INSERT OR REPLACE INTO email_codes"
                       " (email, purpose, code_hash, sent_at, expires_at, wrong_attempts)"
                       " VALUES (?, ?, ?, ?, ?, 0)"),
        { email, purpose, codeHash(email, purpose, issued.code), now,
            now + m_policy.lifetimeSeconds });
    m_database.exec(QStringLiteral("INSERT INTO email_code_requests (email, purpose, requested_at)"
                                   " VALUES (?, ?, ?)"),
        { email, purpose, now });
    // Rows outside the window were deleted above, so a plain count is enough. It includes the
    // request just added: with a quota of 5 the first code leaves 4 and the fifth leaves 0.
    const qint64 used = m_database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM email_code_requests WHERE email = ? AND purpose = ?"),
        { email, purpose });
    transaction.commit();
    // Mailed after the commit, so no code reaches a mailbox without its stored hash.
    m_outbox.send(email, mailSubject(purpose),
        QStringLiteral("Your Velunt code is %1. It is valid for %2 minutes.")
            .arg(issued.code)
            .arg(m_policy.lifetimeSeconds / 60));
    issued.attemptsLeftBeforeLockout = std::max<int>(0, m_policy.requestsPerWindow - int(used));
    return issued;
}

void EmailCodes::pruneExpired() const
{
    const qint64 now = nowSeconds();
    // A burnt code has expires_at 0 and would qualify at once; the test on sent_at keeps its row
    // while the cooldown may still need it. With the default policy that is 600 seconds, the
    // larger of 30 and 600.
    m_database.exec(QStringLiteral("DELETE FROM email_codes WHERE expires_at < ? AND sent_at < ?"),
        { now, now - std::max(m_policy.cooldownSeconds, m_policy.lifetimeSeconds) });
    m_database.exec(QStringLiteral("DELETE FROM email_code_requests WHERE requested_at <= ?"),
        { now - m_policy.windowSeconds });
    m_database.exec(
        QStringLiteral("DELETE FROM email_code_lockouts WHERE locked_until < ?"), { now });
}

void EmailCodes::refuseWhenThrottled(const QString &email, const QString &purpose, qint64 now)
{
    const std::optional<QSqlRecord> last = m_database.first(
        QStringLiteral("SELECT sent_at FROM email_codes WHERE email = ? AND purpose = ?"),
        { email, purpose });
    if (last) {
        // A code sent at 100 with a cooldown of 30 and asked for again at 110 gives a wait of 20.
        const qint64 wait = last->value(0).toLongLong() + m_policy.cooldownSeconds - now;
        if (wait > 0)
            throw retryLater(429, QStringLiteral("cooldown_active"), wait);
    }
    const std::optional<QSqlRecord> window = m_database.first(
        QStringLiteral("SELECT COUNT(*), MIN(requested_at) FROM email_code_requests"
                       " WHERE email = ? AND purpose = ? AND requested_at > ?"),
        { email, purpose, now - m_policy.windowSeconds });
    if (window && window->value(0).toInt() >= m_policy.requestsPerWindow) {
        // The quota frees up when the oldest request leaves the window. If that was made at 1000
        // and the window is 3600, a request at 2800 is told to wait 1800.
        const qint64 wait = window->value(1).toLongLong() + m_policy.windowSeconds - now;
        throw retryLater(429, QStringLiteral("email_code_locked"), wait);
    }
}

// Runs without a transaction of its own, and its writes must outlast a refusal. A caller that
// rolled them back would undo the counted guesses and the lock.
bool EmailCodes::consume(const QString &email, const QString &purpose, const QString &code)
{
    const qint64 now = nowSeconds();
    refuseWhenAttemptsLocked(email, now);
    const std::optional<QSqlRecord> stored = m_database.first(
        QStringLiteral("SELECT code_hash, expires_at, wrong_attempts FROM email_codes"
                       " WHERE email = ? AND purpose = ?"),
        { email, purpose });
    // A missing, expired or burnt code answers false without counting a guess. A code still works
    // in the very second it expires.
    if (!stored || stored->value(1).toLongLong() < now)
        return false;
    const QByteArray expected = stored->value(0).toString().toLatin1();
    if (Secrets::constantTimeEquals(codeHash(email, purpose, code).toLatin1(), expected)) {
        burn(email, purpose);
        return true;
    }
    const int wrong = stored->value(2).toInt() + 1;
    if (wrong >= m_policy.wrongAttemptsPerCode) {
        // Burning must come first, since lockAfterWrongAttempts throws and does not return. With 5
        // attempts, a stored count of 4 ends here and the update below sees only 1 to 4.
        burn(email, purpose);
        lockAfterWrongAttempts(email, now);
    }
    m_database.exec(QStringLiteral("UPDATE email_codes SET wrong_attempts = ?"
                                   " WHERE email = ? AND purpose = ?"),
        { wrong, email, purpose });
    return false;
}

// Expects scalar to yield 0 when the address has no lock row, which reads as unlocked.
void EmailCodes::refuseWhenAttemptsLocked(const QString &email, qint64 now) const
{
    const qint64 lockedUntil = m_database.scalar(
        QStringLiteral("SELECT locked_until FROM email_code_lockouts WHERE email = ?"), { email });
    if (lockedUntil > now)
        throw retryLater(429, QStringLiteral("email_code_attempts_locked"), lockedUntil - now);
}

// The row stays (without a usable hash) so the cooldown still holds.
void EmailCodes::burn(const QString &email, const QString &purpose)
{
    m_database.exec(QStringLiteral("UPDATE email_codes SET code_hash = '', expires_at = 0"
                                   " WHERE email = ? AND purpose = ?"),
        { email, purpose });
}

// A lock written again for the same address replaces the old one and runs its full length from
// now.
void EmailCodes::lockAfterWrongAttempts(const QString &email, qint64 now)
{
    m_database.exec(
        QStringLiteral("INSERT OR REPLACE INTO email_code_lockouts (email, locked_until)"
                       " VALUES (?, ?)"),
        { email, now + m_policy.attemptsLockSeconds });
    throw retryLater(
        429, QStringLiteral("email_code_attempts_locked"), m_policy.attemptsLockSeconds);
}
