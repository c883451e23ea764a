/*
 * Keeps the unread count, which arrives both in channel events and in answers to a summary
 * request. An event sets the count at once and then starts a refresh; a resync runs a silent
 * refresh and notifies afterwards. m_eventCounts ties the two sources together, so that an answer
 * overtaken by an event is ignored.
 */
#include "features/notifications/notification_store.h"

#include "core/while_alive.h"
#include "services/json_decode.h"

NotificationStore::NotificationStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
{
    realtime.subscribe(RealtimeHub::Source::UserChannel, QStringLiteral("notifications."), this,
        [this](const QJsonObject &event) { _handleEvent(event); });
    realtime.addResync(
        RealtimeHub::Source::UserChannel, this, [this](QString) { return catchUp(); });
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
    const quint64 eventCountsBefore = m_eventCounts;
    // Both requests start before the first await, so they run side by side; the list is awaited
    // for its success alone.
    auto summaryRequest = m_api.notificationSummary();
    auto listRequest = m_api.listNotifications();
    std::optional<VeluntNotificationSummary> summary;
    try {
        summary = co_await whileAlive(this, std::move(summaryRequest));
        co_await whileAlive(this, std::move(listRequest));
    } catch (const std::exception &) {
        summary.reset(); // either failing leaves the count as it was
    }
    // An event during the requests raises m_eventCounts, say from 3 to 4, and its newer count
    // stays.
    if (summary && m_eventCounts == eventCountsBefore)
        m_unreadNotifications = summary->unreadCount;
    if (!silent)
        notifyListeners();
}

QCoro::Task<> NotificationStore::catchUp()
{
    co_await refreshNotifications(true);
    notifyListeners(); // the refresh is silent
}

void NotificationStore::_handleEvent(const QJsonObject &event)
{
    if (event.value(QStringLiteral("type")).toString()
        != QLatin1String("notifications.summary.updated"))
        return;
    const QJsonValue count = event.value(QStringLiteral("unread_count"));
    if (count.isDouble()) {
        m_unreadNotifications = VeluntJson::truncate(count.toDouble());
        // Raised before the refresh below, which then takes the new value as its baseline.
        ++m_eventCounts;
        Q_EMIT countEventArrived();
    }
    refreshNotifications();
    notifyListeners();
}
