/*
 * Owns the two event channels and sorts their events into signals by the prefix of the event type.
 * An event travels from EventChannel::eventReceived through a routing method to one hub signal,
 * while notices of both channels are passed on unchanged. The resync hooks should be set before
 * connecting, since a channel without one skips its catch-up.
 */
#include "realtime/realtime_hub.h"

namespace {

QString typeOf(const QJsonObject &event)
{
    return event.value(QStringLiteral("type")).toString();
}

EventChannel::Texts userTexts()
{
    return { QStringLiteral("Realtime summary unavailable: "),
        QStringLiteral("Realtime summary paused: "),
        QStringLiteral("Realtime summary reconnecting after quiet connection"),
        QStringLiteral("Realtime summary ping failed: ") };
}

EventChannel::Texts chatTexts()
{
    return { QStringLiteral("Realtime unavailable: "), QStringLiteral("Realtime paused: "),
        QStringLiteral("Realtime reconnecting after quiet connection"),
        QStringLiteral("Realtime ping failed: ") };
}

} // namespace

RealtimeHub::RealtimeHub(VeluntSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_userChannel(session, QStringLiteral("user:"), userTexts(), this)
    , m_chatChannel(session, QStringLiteral("chat:"), chatTexts(), this)
{
    connect(&m_userChannel, &EventChannel::eventReceived, this, &RealtimeHub::routeUserEvent);
    connect(&m_chatChannel, &EventChannel::eventReceived, this, &RealtimeHub::routeChatEvent);
    connect(&m_userChannel, &EventChannel::noticeChanged, this, &RealtimeHub::noticeChanged);
    connect(&m_chatChannel, &EventChannel::noticeChanged, this, &RealtimeHub::noticeChanged);
    connect(&m_chatChannel, &EventChannel::opened, this, &RealtimeHub::chatChannelOpened);
}

void RealtimeHub::setUserResync(std::function<QCoro::Task<>()> resync)
{
    // The user hook needs no key, so the wrapper drops the one the channel passes.
    m_userChannel.setResync([resync = std::move(resync)](QString) { return resync(); });
}

void RealtimeHub::setChatResync(std::function<QCoro::Task<>(QString chatId)> resync)
{
    m_chatChannel.setResync(std::move(resync));
}

QCoro::Task<> RealtimeHub::connectUser()
{
    if (!m_session.signedIn() || m_session.user()->id.isEmpty())
        co_return;
    co_await m_userChannel.connectTo(m_session.user()->id);
}

void RealtimeHub::listenToChat(const QString &chatId)
{
    const bool bound = m_chatChannel.key() == chatId;
    // A chat that is bound but has lost its socket connects at once here; connectTo deletes the
    // pending reconnect timer on its way.
    if (!bound || !(m_chatChannel.isConnected() || m_chatChannel.isOpening()))
        m_chatChannel.connectTo(chatId);
}

void RealtimeHub::dispose()
{
    // Not awaited, yet complete on return: close never suspends.
    m_chatChannel.close();
    m_userChannel.close();
}

// An event with none of the three prefixes, or without a type, is dropped; the chat channel
// instead passes such events on as chatRoomEvent.
void RealtimeHub::routeUserEvent(const QJsonObject &event)
{
    const QString type = typeOf(event);
    if (type.startsWith(QLatin1String("call.")))
        Q_EMIT callEvent(event);
    else if (type.startsWith(QLatin1String("chat.")))
        Q_EMIT chatSummaryEvent(event);
    else if (type.startsWith(QLatin1String("notifications.")))
        Q_EMIT notificationEvent(event);
}

void RealtimeHub::routeChatEvent(const QJsonObject &event)
{
    if (typeOf(event).startsWith(QLatin1String("call.")))
        Q_EMIT callEvent(event);
    else
        Q_EMIT chatRoomEvent(event);
}
