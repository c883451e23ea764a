// Staff accounts of a local run (only with --seed-demo).
//
// The demo account and these make one account of each administrator level,
// 0 to 3: an account is made for every level the demo account does not have,
// at the demo account's domain ("support", "operator" and "admin" for levels
// 1, 2 and 3). Like the demo account, each gets a fresh random password at
// every start, printed on the console for this run only; a level changed
// since is set back. The level-3 account has TOTP switched on with a fresh
// secret at every start, printed with it, so an authenticator (or
// `oathtool --totp -b SECRET`) gives the codes its incident commands need.
// They join no chat, so the demo account's chats stay as they were.

#include "app/seed_staff.h"

#include "areas/admin/admin_levels.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/users.h"
#include "areas/chats/starting_chats.h"
#include "areas/server_context.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

namespace {

struct StaffSeat
{
    int level;
    const char *name; // the local part of the e-mail, and the username after "demo_"
};

const StaffSeat staffSeats[] = {
    { 0, "member" },
    { AdminLevel::staff, "support" },
    { AdminLevel::operations, "operator" },
    { AdminLevel::incidents, "admin" },
};

// As many random bytes as the run script's demo password, in URL-safe Base64.
QString freshPassword()
{
    return QString::fromLatin1(Secrets::randomBytes(18).toBase64(QByteArray::Base64UrlEncoding));
}

QString accountFor(
    ServerContext &context, const QString &email, const QString &name, const QString &passwordHash)
{
    if (const std::optional<UserRecord> existing = context.users.findByEmail(email)) {
        context.users.setPasswordHash(existing->id, passwordHash);
        return existing->id;
    }
    const QString userId = context.users.create(email, passwordHash, QStringLiteral("en"));
    try {
        context.users.setUsername(userId, QStringLiteral("demo_") + name);
    } catch (const ApiError &) {
        // The name is taken; the account picks its own in profile setup.
    }
    return userId;
}

SeededStaffAccount seedSeat(ServerContext &context, const StaffSeat &seat, const QString &domain)
{
    const QString name = QString::fromLatin1(seat.name);
    SeededStaffAccount account { seat.level, name + QLatin1Char('@') + domain, freshPassword(),
        std::nullopt };
    // Hashed before the transaction, which holds the write lock.
    const QString passwordHash = Secrets::hashPassword(account.password);
    Transaction transaction(context.database);
    const QString userId = accountFor(context, account.email, name, passwordHash);
    context.users.setAdminLevel(userId, seat.level);
    if (seat.level >= AdminLevel::incidents)
        account.totpSecret = context.secondFactors.enableTotp(userId);
    transaction.commit();
    return account;
}

} // namespace

QList<SeededStaffAccount> seedStaffAccounts(ServerContext &context)
{
    const std::optional<UserRecord> demo = demoAccount(context);
    if (!demo)
        return {};
    const QString domain = demo->email.section(QLatin1Char('@'), 1);
    QList<SeededStaffAccount> seeded;
    for (const StaffSeat &seat : staffSeats) {
        if (seat.level != demo->adminLevel)
            seeded.append(seedSeat(context, seat, domain));
    }
    return seeded;
}

QString staffAccountLine(const SeededStaffAccount &account)
{
    QString line = QStringLiteral("Admin account (level %1): %2  password: %3")
                       .arg(account.adminLevel)
                       .arg(account.email, account.password);
    if (account.totpSecret)
        line += QStringLiteral("  TOTP secret: ") + *account.totpSecret;
    return line;
}
