#pragma once

#include <QString>

class Database;

// TOTP enrolment of accounts. The secret stays on the server (Base32 in the users
// table); nothing here prints it.
class SecondFactors
{
public:
    explicit SecondFactors(Database &database);

    // A fresh secret for the account, switched on at once; returns it in Base32.
    QString enableTotp(const QString &userId);

    // True when the code is the account's TOTP code for now (within the accepted
    // drift) and of a later time step than the last accepted code; that step is
    // then used up, so an overheard code cannot be replayed.
    bool acceptTotp(const QString &userId, const QString &code);

    // A user's enrolment: a fresh secret waits (Base32, returned) until a code
    // made from it confirms it; only then does the sign-in ask for codes. A new
    // set-up replaces a waiting secret.
    QString beginEnrolment(const QString &userId);
    // False when nothing waits or the code is not the waiting secret's.
    bool confirmEnrolment(const QString &userId, const QString &code);
    void disable(const QString &userId);

private:
    Database &m_database;
};
