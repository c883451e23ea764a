// Seed policy.
//
// - Forum categories: a fixed set is inserted at every start when missing; an
//   existing category is left as it is, so nothing a later change made is undone.
// - Demo account (only with --seed-demo): created on the first start with the
//   given e-mail, username "demo" and first name "Demo". Its password is set to the
//   given one at every start, because the run script makes a fresh one each run
//   and prints it; the rest of the account, and its sessions, stay as they are.
// - Nothing else is seeded: no files, posts, books or topics, and no account is
//   made a member of anything. Every account starts with empty lists.

#include "seed.h"

#include "database.h"
#include "http_util.h"
#include "secrets.h"
#include "users.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct SeedCategory
{
    const char *id;
    const char *titleEn;
    const char *titleRu;
};

// clang-format off
const SeedCategory forumCategories[] = {
    {"general", "General", "Общее"},
    {"help", "Help", "Помощь"},
    {"books", "Books", "Книги"},
    {"exchange", "Exchange", "Обмен"},
};
// clang-format on

QString titleJson(const SeedCategory &category)
{
    const QJsonObject title { { QStringLiteral("en"), QString::fromUtf8(category.titleEn) },
        { QStringLiteral("ru"), QString::fromUtf8(category.titleRu) } };
    return QString::fromUtf8(QJsonDocument(title).toJson(QJsonDocument::Compact));
}

} // namespace

void seedForumCategories(const Database &database)
{
    int position = 0;
    for (const SeedCategory &category : forumCategories) {
        database.exec(QStringLiteral("INSERT OR IGNORE INTO forum_categories (id, title, position)"
                                     " VALUES (?, ?, ?)"),
            { QString::fromLatin1(category.id), titleJson(category), position++ });
    }
}

bool seedDemoAccount(Users &users, const QString &email, const QString &password, QString *error)
{
    const QString address = normalizeEmail(email);
    if (!isPlausibleEmail(address)) {
        *error = QStringLiteral("--demo-email is not an e-mail address");
        return false;
    }
    if (!isAcceptablePassword(password)) {
        *error = QStringLiteral("--demo-password must have %1 to %2 characters")
                     .arg(minPasswordLength)
                     .arg(maxPasswordLength);
        return false;
    }
    const QString hash = Secrets::hashPassword(password);
    if (const std::optional<UserRecord> existing = users.findByEmail(address)) {
        users.setPasswordHash(existing->id, hash);
        return true;
    }
    const QString userId = users.create(address, hash, QStringLiteral("ru"));
    users.updateProfile(
        userId, { std::nullopt, QStringLiteral("Demo"), std::nullopt, std::nullopt });
    try {
        users.setUsername(userId, QStringLiteral("demo"));
    } catch (const ApiError &) {
        // Another account already took the name; the demo account then picks its
        // own in profile setup like any new account.
    }
    return true;
}
