#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class Database;
struct ApiRequest;
struct ServerContext;

// One account as stored.
struct UserRecord
{
    QString id;
    QString email;
    QString passwordHash;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString language;
    int adminLevel = 0;
    bool adminPrefixVisible = false;
    bool twoFactorEnabled = false;
    QString subscriptionTier;
    bool subscriptionPrefixVisible = false;
    QJsonObject privacySettings;
    std::optional<QString> avatarPath;
    std::optional<QString> bio;
};

// Changes of PATCH /profile; members left out stay as they are.
struct ProfileChange
{
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> language;
};

// Accounts: creation, look-up, the profile and its JSON form.
class Users
{
public:
    explicit Users(Database &database);

    std::optional<UserRecord> findById(const QString &id) const;
    std::optional<UserRecord> findByEmail(const QString &email) const;

    // A new account without a username; the e-mail must be normalized and free.
    QString create(const QString &email, const QString &passwordHash, const QString &language);
    void setPasswordHash(const QString &userId, const QString &passwordHash);
    // The e-mail must be normalized and free.
    void setEmail(const QString &userId, const QString &email);
    // 0 for everyone who is not staff; see areas/admin/admin_levels.h.
    void setAdminLevel(const QString &userId, int level);
    // Stores the whole settings object as given (validated by the caller).
    void setPrivacySettings(const QString &userId, const QJsonObject &settings);

    // Applies a validated change; refusals: 422 "invalid_username", "invalid_first_name",
    // "invalid_last_name", "invalid_language"; 403 "root_username_reserved"; 409
    // "username_taken".
    UserRecord updateProfile(const QString &userId, const ProfileChange &change);
    // Sets the username under the same rules as the profile.
    void setUsername(const QString &userId, const QString &typed);

    // The object GET /auth/me answers.
    QJsonObject toJson(const UserRecord &user) const;

private:
    std::optional<UserRecord> findWhere(const QString &column, const QString &value) const;
    // The normalized username when it is valid, not reserved and not held by another
    // account (letter case ignored); otherwise the refusal.
    QString acceptableUsername(const QString &userId, const QString &typed) const;
    void writeUsername(const QString &userId, const QString &username);

    Database &m_database;
};

// Trimmed and lower-cased; how e-mail addresses are compared and stored.
QString normalizeEmail(const QString &email);
bool isPlausibleEmail(const QString &normalizedEmail);

// The username without blanks around it and without one leading "@", when it is
// 3 to 32 of letters A-Z (either case), digits, "_" and ".".
std::optional<QString> normalizeUsername(const QString &typed);

// Interface languages the service speaks.
bool isSupportedLanguage(const QString &language);

// Passwords shorter than this are refused; long ones cost the same to hash.
constexpr qsizetype minPasswordLength = 8;
constexpr qsizetype maxPasswordLength = 1024;
bool isAcceptablePassword(const QString &password);
// Refuses a new password: 400 "invalid_password" when it holds a NUL character
// (nobody types one, and text that ends at it would read as a shorter
// password), 422 "password_too_short" or "password_too_long".
void checkNewPassword(const QString &password);

// The privacy settings every account starts with.
QJsonObject defaultPrivacySettings();

// The caller's own record; 401 when the account behind the token is gone.
UserRecord signedInUser(ServerContext &context, const ApiRequest &request);
