#pragma once

#include <QString>

class Database;
class Outbox;

// How often codes may be asked for and how long they live.
struct EmailCodePolicy
{
    qint64 cooldownSeconds = 30; // between two codes for one address and purpose
    qint64 lifetimeSeconds = 10 * 60; // a code expires after this
    int requestsPerWindow = 5; // codes per address and purpose within the window
    qint64 windowSeconds = 60 * 60;
    int wrongAttemptsPerCode = 5; // a code is burnt after this many wrong guesses
    qint64 attemptsLockSeconds = 15 * 60; // and its address takes no codes for this long
};

struct IssuedEmailCode
{
    QString code;
    qint64 retryAfterSeconds = 0;
    int attemptsLeftBeforeLockout = 0;
};

// One-time e-mail codes per address and purpose ("register", "login",
// "password_reset", "email_change"; a code for "email_change" goes to the new
// address). Each code is mailed through the Outbox; only a hash of it is stored.
class EmailCodes
{
public:
    EmailCodes(Database &database, const Outbox &outbox, EmailCodePolicy policy = {});

    static bool isKnownPurpose(const QString &purpose);

    // A fresh code that replaces any earlier one, mailed to the address. Refused with 429
    // "cooldown_active" during the cooldown, "email_code_locked" once the window's quota is used
    // and "email_code_attempts_locked" while the address is locked (see consume).
    IssuedEmailCode issue(const QString &email, const QString &purpose);

    // True when the code is the live one for the address and purpose; it is then
    // spent. A wrong guess counts against the code; the guess that uses up its
    // attempts burns it and locks the address for every purpose: that guess and
    // all codes until the lock ends are refused with 429 "email_code_attempts_locked".
    bool consume(const QString &email, const QString &purpose, const QString &code);

    // Forgets codes, requests and locks that no longer count: a code past its
    // life and its cooldown, requests outside the window, locks that ended.
    void pruneExpired() const;

private:
    void refuseWhenThrottled(const QString &email, const QString &purpose, qint64 now);
    void refuseWhenAttemptsLocked(const QString &email, qint64 now) const;
    void burn(const QString &email, const QString &purpose);
    [[noreturn]] void lockAfterWrongAttempts(const QString &email, qint64 now);

    Database &m_database;
    const Outbox &m_outbox;
    EmailCodePolicy m_policy;
};
