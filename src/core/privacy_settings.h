#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Who sees the user's activity, who may message them, and whether service
// messages reach them. Modes: "everyone", "mutual_chats", "allowlist",
// "denylist", "nobody"; the service enforces them.
struct VeluntPrivacySettings
{
    Q_GADGET
    QML_VALUE_TYPE(veluntPrivacySettings)
    Q_PROPERTY(QString lastSeenMode MEMBER lastSeenMode)
    Q_PROPERTY(QStringList lastSeenAllowUserIds MEMBER lastSeenAllowUserIds)
    Q_PROPERTY(QStringList lastSeenDenyUserIds MEMBER lastSeenDenyUserIds)
    Q_PROPERTY(QString messageMode MEMBER messageMode)
    Q_PROPERTY(QStringList messageAllowUserIds MEMBER messageAllowUserIds)
    Q_PROPERTY(QStringList messageDenyUserIds MEMBER messageDenyUserIds)
    Q_PROPERTY(bool allowServiceMessages MEMBER allowServiceMessages)

public:
    QString lastSeenMode = QStringLiteral("everyone");
    QStringList lastSeenAllowUserIds;
    QStringList lastSeenDenyUserIds;
    QString messageMode = QStringLiteral("everyone");
    QStringList messageAllowUserIds;
    QStringList messageDenyUserIds;
    bool allowServiceMessages = true;

    // The fields to replace in copyWith; unset ones keep their value.
    struct Changes
    {
        std::optional<QString> lastSeenMode = std::nullopt;
        std::optional<QStringList> lastSeenAllowUserIds = std::nullopt;
        std::optional<QStringList> lastSeenDenyUserIds = std::nullopt;
        std::optional<QString> messageMode = std::nullopt;
        std::optional<QStringList> messageAllowUserIds = std::nullopt;
        std::optional<QStringList> messageDenyUserIds = std::nullopt;
        std::optional<bool> allowServiceMessages = std::nullopt;
    };

    static VeluntPrivacySettings fromJson(const QJsonObject &json);
    // All seven keys, always.
    QJsonObject toJson() const;
    VeluntPrivacySettings copyWith(const Changes &changes) const;

    bool operator==(const VeluntPrivacySettings &) const = default;
};

// One hit of the user search.
struct VeluntUserSearchResult
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString username READ usernameText)
    Q_PROPERTY(bool hasUsername READ hasUsername)
    Q_PROPERTY(QString firstName READ firstNameText)
    Q_PROPERTY(QString lastName READ lastNameText)
    Q_PROPERTY(QString displayName READ displayName)

public:
    QString id;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;

    QString usernameText() const { return username.value_or(QString()); }
    bool hasUsername() const { return username.has_value(); }
    QString firstNameText() const { return firstName.value_or(QString()); }
    QString lastNameText() const { return lastName.value_or(QString()); }

    // The trimmed names joined by one space; else a non-blank username; else the id.
    QString displayName() const;

    // "avatar_path", "last_seen_at" and "can_message" are type-checked, not kept.
    static VeluntUserSearchResult fromJson(const QJsonObject &json);

    bool operator==(const VeluntUserSearchResult &) const = default;
};
