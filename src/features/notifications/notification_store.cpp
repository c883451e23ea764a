/*
 * Keeps the unread count current from two sources: events of the realtime hub and requests to the
 * server. An event's own count is applied at once, and a refresh then asks the server for its
 * figure.
 */
#include "features/notifications/notification_store.h"

#include "services/json_decode.h"

#include <QPointer>

NotificationStore::NotificationStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
{
    connect(&realtime, &RealtimeHub::notificationEvent, this, &NotificationStore::_handleEvent);
}

void NotificationStore::setUnreadNotifications(qint64 count)
{
    m_unreadNotifications = count;
    notifyListeners();
}

QCoro::Task<> NotificationStore::refreshNotifications(bool silent)
{
    if (!m_session.signedIn())
        co_return;
    // The store may be deleted while a request is pending, so its members are touched again only
    // after this pointer is checked.
    const QPointer<NotificationStore> alive(this);
    // QCoro tasks start when called, so both requests are under way before the first co_await.
    auto summaryRequest = m_api.notificationSummary();
    auto listRequest = m_api.listNotifications();
    std::optional<VeluntNotificationSummary> summary;
    try {
        summary = co_await std::move(summaryRequest);
        co_await std::move(listRequest);
    } catch (const std::exception &) {
        summary.reset(); // either failing leaves the count as it was
    }
    if (!alive)
        co_return;
    if (summary)
        m_unreadNotifications = summary->unreadCount;
    // A silent refresh still updates the count; it only skips the notification.
    if (!silent)
        notifyListeners();
}

void NotificationStore::_handleEvent(const QJsonObject &event)
{
    if (event.value(QStringLiteral("type")).toString()
        != QLatin1String("notifications.summary.updated"))
        return;
    const QJsonValue count = event.value(QStringLiteral("unread_count"));
    // An event without a numeric count leaves the old value until the refresh answers.
    if (count.isDouble())
        m_unreadNotifications = VeluntJson::truncate(count.toDouble());
    refreshNotifications();
    notifyListeners();
}
