#pragma once

#include <QString>

#include <functional>

class Database;

// Counts failed sign-ins per e-mail address (known or not, so the answers do not
// reveal which addresses have accounts), and with them every wrong guess at an
// account's secrets elsewhere, so none can be guessed faster than at the sign-in.
class LoginThrottle
{
public:
    static constexpr int resetRecommendedAfter = 3; // failures in a row
    static constexpr int lockAfter = 10;
    static constexpr qint64 lockSeconds = 15 * 60;

    explicit LoginThrottle(Database &database);

    // 429 "password_attempts_locked" while the address is locked.
    void refuseWhenLocked(const QString &email) const;

    // The number of failures in a row, this one included. A run of failures ends
    // after lockSeconds without one.
    int recordFailure(const QString &email);
    // The failures of the current run; 0 when there is none.
    int failuresInRow(const QString &email) const;
    void recordSuccess(const QString &email);

    // One guess at a secret of the account (its password, a TOTP code) outside
    // the sign-in: refused like a sign-in while the address is locked, and a
    // wrong one (isRight answers false) counts as a failure. Answers isRight's.
    bool guess(const QString &email, const std::function<bool()> &isRight);

private:
    Database &m_database;
};
