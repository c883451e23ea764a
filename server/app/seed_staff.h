#pragma once

#include <QList>
#include <QString>

#include <optional>

struct ServerContext;

// A staff account --seed-demo made sure of, with what it takes to sign in.
struct SeededStaffAccount
{
    int adminLevel = 0;
    QString email;
    QString password;
    std::optional<QString> totpSecret; // Base32; the level-3 account's only
};

// With --seed-demo: one account of each administrator level the demo account
// does not have (see seed_staff.cpp), each with a fresh password.
QList<SeededStaffAccount> seedStaffAccounts(ServerContext &context);

// "Admin account (level N): <email>  password: <password>", and for the
// account with TOTP "  TOTP secret: <Base32>" after it.
QString staffAccountLine(const SeededStaffAccount &account);
