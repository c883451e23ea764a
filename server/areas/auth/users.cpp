/*
 * Reads and writes accounts in the users table, holds the rules for e-mail, names, language and
 * passwords, and builds the JSON an account is shown as. Lookups go through findWhere and
 * userFromRow into a UserRecord, a copy that later writes do not change. Profile edits are checked
 * first and then written in one transaction. Refusals are ApiErrors with a status and a code,
 * while the setters for password hash, e-mail and admin level store what they are given without
 * checks.
 */
#include "areas/auth/users.h"

#include "areas/server_context.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// userFromRow reads these columns by name, so a field added there must be listed here too; a
// missing one would read as empty, 0 or false without an error.
const QString userColumns = QStringLiteral(
    "id, email, password_hash, username, first_name, last_name, language, admin_level,"
    " admin_prefix_visible, two_factor_enabled, subscription_tier, subscription_prefix_visible,"
    " privacy_settings, avatar_path, bio");

// The owner's handle; nobody may take it through the profile.
const QString reservedUsernameKey = QStringLiteral("dormaven");

constexpr qsizetype maxNameLength = 64;

std::optional<QString> optionalColumn(const QSqlRecord &row, const QString &name)
{
    const QVariant value = row.value(name);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

QJsonValue jsonOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject storedPrivacySettings(const QVariant &stored)
{
    QJsonObject settings = defaultPrivacySettings();
    // Text that is missing or not a JSON object parses to an empty object, so the defaults stay.
    // Saved keys replace whole values: a saved list takes the place of the default list, with no
    // merging inside it.
    const QJsonObject saved = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
    for (auto it = saved.begin(); it != saved.end(); ++it)
        settings.insert(it.key(), it.value());
    return settings;
}

UserRecord userFromRow(const QSqlRecord &row)
{
    UserRecord user;
    user.id = row.value(QStringLiteral("id")).toString();
    user.email = row.value(QStringLiteral("email")).toString();
    user.passwordHash = row.value(QStringLiteral("password_hash")).toString();
    user.username = optionalColumn(row, QStringLiteral("username"));
    user.firstName = optionalColumn(row, QStringLiteral("first_name"));
    user.lastName = optionalColumn(row, QStringLiteral("last_name"));
    user.language = row.value(QStringLiteral("language")).toString();
    user.adminLevel = row.value(QStringLiteral("admin_level")).toInt();
    user.adminPrefixVisible = row.value(QStringLiteral("admin_prefix_visible")).toBool();
    user.twoFactorEnabled = row.value(QStringLiteral("two_factor_enabled")).toBool();
    user.subscriptionTier = row.value(QStringLiteral("subscription_tier")).toString();
    user.subscriptionPrefixVisible
        = row.value(QStringLiteral("subscription_prefix_visible")).toBool();
    user.privacySettings = storedPrivacySettings(row.value(QStringLiteral("privacy_settings")));
    user.avatarPath = optionalColumn(row, QStringLiteral("avatar_path"));
    user.bio = optionalColumn(row, QStringLiteral("bio"));
    return user;
}

// The stored form of a typed name: trimmed, NULL when empty; refused when too long.
QVariant nameColumn(const QString &typed, const QString &field)
{
    const QString name = typed.trimmed();
    // The length is measured after trimming and in UTF-16 units, so an emoji outside the basic
    // plane counts as two.
    if (name.size() > maxNameLength)
        throw ApiError(422, QStringLiteral("invalid_%1").arg(field));
    return name.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(name);
}

// There are two levels of absence: nothing means no change was asked for and the column stays as
// it is, while a null variant inside means the name is to be cleared.
std::optional<QVariant> nameChange(const std::optional<QString> &typed, const QString &field)
{
    if (!typed)
        return std::nullopt;
    return nameColumn(*typed, field);
}

} // namespace

Users::Users(Database &database)
    : m_database(database)
{ }

std::optional<UserRecord> Users::findById(const QString &id) const
{
    return findWhere(QStringLiteral("id"), id);
}

std::optional<UserRecord> Users::findByEmail(const QString &email) const
{
    return findWhere(QStringLiteral("email"), email);
}

std::optional<UserRecord> Users::findWhere(const QString &column, const QString &value) const
{
    // The column name becomes part of the SQL text, so it must be a fixed name chosen in this
    // class and never request data; the value is bound.
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT %1 FROM users WHERE %2 = ?").arg(userColumns, column), { value });
    if (!row)
        return std::nullopt;
    return userFromRow(*row);
}

QString Users::create(const QString &email, const QString &passwordHash, const QString &language)
{
    const QString id = Secrets::newId();
    m_database.exec(
        QStringLiteral("INSERT INTO users (id, email, password_hash, language, created_at)"
                       " VALUES (?, ?, ?, ?, ?)"),
        { id, email, passwordHash, language, nowSeconds() });
    return id;
}

void Users::setPasswordHash(const QString &userId, const QString &passwordHash)
{
    m_database.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
        { passwordHash, userId });
}

void Users::setEmail(const QString &userId, const QString &email)
{
    m_database.exec(QStringLiteral("UPDATE users SET email = ? WHERE id = ?"), { email, userId });
}

void Users::setAdminLevel(const QString &userId, int level)
{
    m_database.exec(
        QStringLiteral("UPDATE users SET admin_level = ? WHERE id = ?"), { level, userId });
}

void Users::setPrivacySettings(const QString &userId, const QJsonObject &settings)
{
    // The whole object replaces the stored one, so a key left out falls back to its default at the
    // next read.
    m_database.exec(QStringLiteral("UPDATE users SET privacy_settings = ? WHERE id = ?"),
        { QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)), userId });
}

UserRecord Users::updateProfile(const QString &userId, const ProfileChange &change)
{
    // Everything is checked before anything is written, so a refusal changes nothing.
    if (change.language && !isSupportedLanguage(*change.language))
        throw ApiError(422, QStringLiteral("invalid_language"));
    const auto firstName = nameChange(change.firstName, QStringLiteral("first_name"));
    const auto lastName = nameChange(change.lastName, QStringLiteral("last_name"));
    std::optional<QString> username;
    if (change.username)
        username = acceptableUsername(userId, *change.username);

    // Each field has its own statement, so fields without a change are untouched, and the
    // transaction makes the changes take effect together.
    Transaction transaction(m_database);
    if (username)
        writeUsername(userId, *username);
    if (firstName)
        m_database.exec(
            QStringLiteral("UPDATE users SET first_name = ? WHERE id = ?"), { *firstName, userId });
    if (lastName)
        m_database.exec(
            QStringLiteral("UPDATE users SET last_name = ? WHERE id = ?"), { *lastName, userId });
    if (change.language)
        m_database.exec(QStringLiteral("UPDATE users SET language = ? WHERE id = ?"),
            { *change.language, userId });
    transaction.commit();
    // Reading the row again gives the caller the stored form, such as trimmed names, and not the
    // typed one.
    return *findById(userId);
}

void Users::setUsername(const QString &userId, const QString &typed)
{
    writeUsername(userId, acceptableUsername(userId, typed));
}

QString Users::acceptableUsername(const QString &userId, const QString &typed) const
{
    const std::optional<QString> username = normalizeUsername(typed);
    if (!username)
        throw ApiError(422, QStringLiteral("invalid_username"));
    // Names are compared in lower case, so "Anna" and "anna" count as the same name.
    const QString key = username->toLower();
    if (key == reservedUsernameKey)
        throw ApiError(403, QStringLiteral("root_username_reserved"));
    // The user's own row is left out of the count, so sending the current name again or changing
    // only its case is allowed.
    const qint64 holders = m_database.scalar(
        QStringLiteral("SELECT COUNT(*) FROM users WHERE username_key = ? AND id <> ?"),
        { key, userId });
    if (holders > 0)
        throw ApiError(409, QStringLiteral("username_taken"));
    return *username;
}

void Users::writeUsername(const QString &userId, const QString &username)
{
    // Both columns change in one statement; a key that lagged behind the name would make the check
    // in acceptableUsername miss it.
    m_database.exec(QStringLiteral("UPDATE users SET username = ?, username_key = ? WHERE id = ?"),
        { username, username.toLower(), userId });
}

QJsonObject Users::toJson(const UserRecord &user) const
{
    // SUM over no rows is NULL, which COALESCE turns into 0 for a user without files.
    const qint64 storageUsed = m_database.scalar(
        QStringLiteral("SELECT COALESCE(SUM(size_bytes), 0) FROM cloud_files WHERE owner_id = ?"),
        { user.id });
    std::optional<QString> display;
    if (user.username)
        display = QLatin1Char('@') + *user.username;
    // The record's password hash is not among these fields and must stay out, as route handlers
    // answer with this object.
    return {
        { QStringLiteral("id"), user.id },
        { QStringLiteral("email"), user.email },
        { QStringLiteral("username"), jsonOrNull(user.username) },
        { QStringLiteral("username_display"), jsonOrNull(display) },
        { QStringLiteral("first_name"), jsonOrNull(user.firstName) },
        { QStringLiteral("last_name"), jsonOrNull(user.lastName) },
        { QStringLiteral("language"), user.language },
        { QStringLiteral("admin_level"), user.adminLevel },
        { QStringLiteral("admin_prefix_visible"), user.adminPrefixVisible },
        { QStringLiteral("two_factor_enabled"), user.twoFactorEnabled },
        { QStringLiteral("subscription_tier"), user.subscriptionTier },
        { QStringLiteral("subscription_prefix_visible"), user.subscriptionPrefixVisible },
        { QStringLiteral("privacy_settings"), user.privacySettings },
        { QStringLiteral("avatar_path"), jsonOrNull(user.avatarPath) },
        { QStringLiteral("bio"), jsonOrNull(user.bio) },
        { QStringLiteral("storage_used_bytes"), storageUsed },
    };
}

QString normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool isPlausibleEmail(const QString &normalizedEmail)
{
    // The pattern wants one "@" with something on both sides and no blanks: "a@b" passes, "a@b@c"
    // does not. No dot is required in the domain.
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return normalizedEmail.size() <= 254 && shape.match(normalizedEmail).hasMatch();
}

std::optional<QString> normalizeUsername(const QString &typed)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.]{3,32}$"));
    QString username = typed.trimmed();
    // One leading "@" is dropped, so " @Anna_K " becomes "Anna_K"; a second one fails the pattern.
    // Letter case is kept for display.
    if (username.startsWith(QLatin1Char('@')))
        username.remove(0, 1);
    if (!allowed.match(username).hasMatch())
        return std::nullopt;
    return username;
}

bool isSupportedLanguage(const QString &language)
{
    return language == QLatin1String("ru") || language == QLatin1String("en");
}

bool isAcceptablePassword(const QString &password)
{
    // These are the same limits as in checkNewPassword, answered as a plain yes or no, so a change
    // to one belongs in the other too.
    return !password.contains(QChar(u'\0')) && password.size() >= minPasswordLength
        && password.size() <= maxPasswordLength;
}

void checkNewPassword(const QString &password)
{
    // The order decides the answer: a short password containing a NUL gets 400, not 422.
    if (password.contains(QChar(u'\0')))
        throw ApiError(400, QStringLiteral("invalid_password"));
    if (password.size() < minPasswordLength)
        throw ApiError(422, QStringLiteral("password_too_short"));
    if (password.size() > maxPasswordLength)
        throw ApiError(422, QStringLiteral("password_too_long"));
}

QJsonObject defaultPrivacySettings()
{
    // storedPrivacySettings starts from this object, so a key added here also reaches accounts
    // whose saved settings lack it.
    return {
        { QStringLiteral("last_seen_mode"), QStringLiteral("everyone") },
        { QStringLiteral("last_seen_allow_user_ids"), QJsonArray() },
        { QStringLiteral("last_seen_deny_user_ids"), QJsonArray() },
        { QStringLiteral("message_mode"), QStringLiteral("everyone") },
        { QStringLiteral("message_allow_user_ids"), QJsonArray() },
        { QStringLiteral("message_deny_user_ids"), QJsonArray() },
        { QStringLiteral("allow_service_messages"), true },
    };
}

UserRecord signedInUser(ServerContext &context, const ApiRequest &request)
{
    // The account is read anew on each call, so the record reflects the current row; a valid token
    // whose account is missing ends in 401.
    const std::optional<UserRecord> user = context.users.findById(request.user().userId);
    if (!user)
        throw ApiError(401, QStringLiteral("not_authenticated"));
    return *user;
}
