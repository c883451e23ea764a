#pragma once

#include "features/notifications/notification_records.h"
#include "services/velunt_api.h"

// The notification endpoints. Holds the transport by reference: keep it alive
// while its requests run.
class NotificationApi
{
public:
    explicit NotificationApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<VeluntNotificationSummary> notificationSummary();
    QCoro::Task<QList<VeluntNotification>> listNotifications();

private:
    VeluntApi &m_api;
};
