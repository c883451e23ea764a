/*
 * Turns notification JSON into records. The summary decoder reuses the entry decoder for its
 * "latest" member, so both take the same fields in the same way.
 */
#include "features/notifications/notification_records.h"

#include "services/json_decode.h"

VeluntNotification VeluntNotification::fromJson(const QJsonObject &json)
{
    VeluntNotification notification;
    notification.id = VeluntJson::optionalText(json, QStringLiteral("id"));
    notification.kind = VeluntJson::optionalText(json, QStringLiteral("kind"));
    notification.title = VeluntJson::optionalText(json, QStringLiteral("title"));
    notification.body = VeluntJson::optionalText(json, QStringLiteral("body"));
    notification.readAt = VeluntJson::optionalText(json, QStringLiteral("read_at"));
    notification.createdAt = VeluntJson::optionalText(json, QStringLiteral("created_at"));
    // A missing payload, or one that is a string or a list, becomes an empty object here.
    notification.payload = json.value(QStringLiteral("payload")).toObject();
    return notification;
}

VeluntNotificationSummary VeluntNotificationSummary::fromJson(const QJsonObject &json)
{
    VeluntNotificationSummary summary;
    summary.unreadCount = VeluntJson::integer(json, QStringLiteral("unread_count"), 0);
    const QJsonValue latest = json.value(QStringLiteral("latest"));
    // When "latest" is absent, null or not an object, summary.latest stays empty and the unread
    // count is still returned.
    if (latest.isObject())
        summary.latest = VeluntNotification::fromJson(latest.toObject());
    return summary;
}
