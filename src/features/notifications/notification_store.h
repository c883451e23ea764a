#pragma once

#include "core/session.h"
#include "core/store.h"
#include "features/notifications/notification_api.h"
#include "realtime/realtime_hub.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// The count of unread notifications, kept in step by the user channel.
class NotificationStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(qint64 unreadNotifications READ unreadNotifications NOTIFY viewChanged)

public:
    NotificationStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent = nullptr);

    qint64 unreadNotifications() const { return m_unreadNotifications; }
    // For fixtures and tools that set a scene.
    void setUnreadNotifications(qint64 count);

    // The summary and the unread list together; either failing leaves the count.
    QCoro::Task<> refreshNotifications(bool silent = false);
    QCoro::Task<> refreshAfterSignIn() override { return refreshNotifications(true); }
    // No unread count without a user.
    void resetToSignedOut() override { setUnreadNotifications(0); }
    void _handleEvent(const QJsonObject &event);

Q_SIGNALS:
    // The server pushed its count: it was made after every event before it.
    void countEventArrived();

private:
    // After the user channel reconnects: the count as the server has it now.
    QCoro::Task<> catchUp();

    VeluntSession &m_session;
    NotificationApi m_api;
    qint64 m_unreadNotifications = 0;
    // Bumped by every count an event brings: a refresh that began before one
    // may answer with an older count, which is dropped.
    quint64 m_eventCounts = 0;
};
