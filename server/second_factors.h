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

private:
    Database &m_database;
};
