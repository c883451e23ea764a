#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One session of one device on the account.
struct VeluntDeviceSession
{
    Q_GADGET
    QML_VALUE_TYPE(veluntDeviceSession)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString userAgent MEMBER userAgent)
    Q_PROPERTY(QString ipAddress MEMBER ipAddress)
    Q_PROPERTY(QString riskLevel MEMBER riskLevel)
    Q_PROPERTY(QStringList riskReasons MEMBER riskReasons)
    Q_PROPERTY(bool revoked MEMBER revoked)
    Q_PROPERTY(bool current MEMBER current)
    Q_PROPERTY(QString lastSeenAt READ lastSeenText)
    Q_PROPERTY(QString createdAt READ createdText)

public:
    QString id;
    QString userAgent;
    QString ipAddress;
    QString riskLevel = QStringLiteral("normal");
    QStringList riskReasons;
    bool revoked = false;
    bool current = false;
    std::optional<QString> lastSeenAt;
    std::optional<QString> createdAt;

    QString lastSeenText() const { return lastSeenAt.value_or(QString()); }
    QString createdText() const { return createdAt.value_or(QString()); }

    // "suspicious_events" and "revoked_reason" are type-checked, not kept.
    static VeluntDeviceSession fromJson(const QJsonObject &json);
    bool operator==(const VeluntDeviceSession &) const = default;
};

// One recorded security event.
struct VeluntSecurityEvent
{
    Q_GADGET
    QML_VALUE_TYPE(veluntSecurityEvent)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString eventType MEMBER eventType)
    Q_PROPERTY(QString severity MEMBER severity)
    Q_PROPERTY(QString ipPrefix MEMBER ipPrefix)
    Q_PROPERTY(bool acknowledged MEMBER acknowledged)
    Q_PROPERTY(QString createdAt READ createdText)

public:
    QString id;
    QString eventType = QStringLiteral("security_event");
    QString severity = QStringLiteral("info");
    QString ipPrefix;
    bool acknowledged = false;
    std::optional<QString> createdAt;

    QString createdText() const { return createdAt.value_or(QString()); }

    // "session_id" and "user_agent" are type-checked, not kept.
    static VeluntSecurityEvent fromJson(const QJsonObject &json);
    bool operator==(const VeluntSecurityEvent &) const = default;
};

// Account-wide counts of the security center.
struct VeluntSecuritySummary
{
    qint64 activeSessions = 0;
    qint64 revokedSessions = 0;
    qint64 riskySessions = 0;
    qint64 unacknowledgedCritical = 0;
    QString highestRisk = QStringLiteral("normal");

    static VeluntSecuritySummary fromJson(const QJsonObject &json);
};

// A TOTP enrolment waiting for its first code. The secret is shown to the user
// for their authenticator and kept in memory only; nothing writes or logs it.
struct VeluntTotpSetup
{
    Q_GADGET
    QML_VALUE_TYPE(veluntTotpSetup)
    Q_PROPERTY(QString secret MEMBER secret)
    Q_PROPERTY(QString uri MEMBER uri)

public:
    QString secret;
    QString uri;

    static VeluntTotpSetup fromJson(const QJsonObject &json);
};
