#pragma once

#include <QString>

class Database;

// Counts failed sign-ins per e-mail address (known or not, so the answers do not
// reveal which addresses have accounts).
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

private:
    Database &m_database;
};
