#pragma once

#include "core/privacy_settings.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The signed-in user as GET /auth/me describes them.
struct VeluntUser
{
    Q_GADGET
    QML_VALUE_TYPE(veluntUser)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString username READ usernameText)
    Q_PROPERTY(bool hasUsername READ hasUsername)
    Q_PROPERTY(QString usernameDisplay READ usernameDisplayText)
    Q_PROPERTY(QString firstName READ firstNameText)
    Q_PROPERTY(QString lastName READ lastNameText)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(qint64 adminLevel MEMBER adminLevel)
    Q_PROPERTY(bool adminPrefixVisible MEMBER adminPrefixVisible)
    Q_PROPERTY(bool twoFactorEnabled MEMBER twoFactorEnabled)
    Q_PROPERTY(QString subscriptionTier MEMBER subscriptionTier)
    Q_PROPERTY(bool subscriptionPrefixVisible MEMBER subscriptionPrefixVisible)
    Q_PROPERTY(VeluntPrivacySettings privacySettings MEMBER privacySettings)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString displayHandle READ displayHandle)

public:
    QString id;
    QString email;
    // None until the user has chosen a username.
    std::optional<QString> username;
    std::optional<QString> usernameDisplay;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString language = QStringLiteral("ru");
    qint64 adminLevel = 0;
    bool adminPrefixVisible = false;
    bool twoFactorEnabled = false;
    QString subscriptionTier = QStringLiteral("free");
    bool subscriptionPrefixVisible = false;
    VeluntPrivacySettings privacySettings;

    QString usernameText() const { return username.value_or(QString()); }
    bool hasUsername() const { return username.has_value(); }
    QString usernameDisplayText() const { return usernameDisplay.value_or(QString()); }
    QString firstNameText() const { return firstName.value_or(QString()); }
    QString lastNameText() const { return lastName.value_or(QString()); }

    // The trimmed first and last names joined by one space, or the e-mail address.
    QString displayName() const;
    // usernameDisplay, else "@" + username, else the placeholder "@username".
    QString displayHandle() const;

    // "id" and "email" are required texts. "privacy_settings" that is missing or
    // not an object gives the default settings. "avatar_path", "bio" and
    // "storage_used_bytes" are type-checked, not kept.
    static VeluntUser fromJson(const QJsonObject &json);
    // The record in the server's form: fromJson(toJson()) gives it back.
    QJsonObject toJson() const;

    bool operator==(const VeluntUser &) const = default;
};
