/*
 * Plain value records for notifications, filled by their fromJson functions. Text fields are
 * optional, so a record can tell an absent value from an empty one; the property getters drop that
 * difference for readers that need a plain QString.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

// One entry of the user's notifications. No screen shows these yet.
struct VeluntNotification
{
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString kind READ kindText)
    Q_PROPERTY(QString title READ titleText)
    Q_PROPERTY(QString body READ bodyText)

public:
    std::optional<QString> id;
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> readAt;
    std::optional<QString> createdAt;
    // Only an object payload is kept.
    QJsonObject payload;

    // Gives an empty string when the id is absent; code that must know the difference reads the
    // optional itself.
    QString idText() const { return id.value_or(QString()); }
    QString kindText() const { return kind.value_or(QString()); }
    QString titleText() const { return title.value_or(QString()); }
    QString bodyText() const { return body.value_or(QString()); }

    static VeluntNotification fromJson(const QJsonObject &json);
};

struct VeluntNotificationSummary
{
    qint64 unreadCount = 0;
    std::optional<VeluntNotification> latest;

    static VeluntNotificationSummary fromJson(const QJsonObject &json);
};
