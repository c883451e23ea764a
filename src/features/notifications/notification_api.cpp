// The notification endpoints.
#include "features/notifications/notification_api.h"

#include "services/json_decode.h"

QCoro::Task<VeluntNotificationSummary> NotificationApi::notificationSummary()
{
    co_return VeluntNotificationSummary::fromJson(
        co_await m_api.getJson(QStringLiteral("/notifications/summary")));
}

QCoro::Task<QList<VeluntNotification>> NotificationApi::listNotifications()
{
    // The query asks for unread entries only and for at most 20, so the length of this list cannot
    // stand in for the unread count.
    co_return VeluntJson::decodeList<VeluntNotification>(
        co_await m_api.getList(QStringLiteral("/notifications?unread_only=true&limit=20")));
}
