/*
 * Keeps one websocket open for the bound key and turns its messages into signals. connectTo closes
 * what was there, opens a socket, adopts it, then starts the heartbeat and the resync. A failed
 * open, a socket error, a disconnect or a silent channel leads to scheduleReconnect, whose timer
 * calls connectTo again. Coroutines that wait for a socket or a token remember m_attempt and give
 * up when it has changed, while the reconnect timer and the socket's failure handlers compare the
 * key or socket they captured.
 */
#include "realtime/event_channel.h"

#include "core/while_alive.h"
#include "realtime/channel_support.h"

#include <utility>

EventChannel::EventChannel(VeluntSession &session, QString uriPrefix, Texts texts, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_uriPrefix(std::move(uriPrefix))
    , m_texts(std::move(texts))
{ }

bool EventChannel::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> EventChannel::connectTo(QString key)
{
    // Taken and cleared at once, so the flag covers this connect alone and a 401 on a later one
    // may refresh again.
    const bool afterRefresh = std::exchange(m_connectingAfterRefresh, false);
    m_key = key;
    co_await whileAlive(this, close(true));
    if (!m_session.signedIn())
        co_return;
    // Read after close, which bumps the counter itself; a value taken earlier would make this very
    // attempt look outdated.
    const quint64 attempt = m_attempt;
    VeluntApi &api = m_session.api();
    const QString tokenSent = api.accessToken().value_or(QString());
    QString error;
    m_opening = true;
    QWebSocket *socket = co_await whileAlive(this,
        RealtimeChannel::open(api.eventsWebSocketUri(m_uriPrefix + key), api.webSocketHeaders(),
            m_session.platform().realtime.openTimeout, this, &error));
    // Closed, rebound or reconnected while opening: at most one socket per channel.
    if (attempt != m_attempt) {
        RealtimeChannel::discard(socket);
        co_return;
    }
    m_opening = false;
    if (!socket) {
        Q_EMIT noticeChanged(m_texts.unavailablePrefix + error);
        if (RealtimeChannel::handshakeStatus(error) == 401 && !afterRefresh)
            co_await reconnectWithNewToken(key, tokenSent);
        else
            scheduleReconnect(key);
        co_return;
    }
    adopt(socket, key);
    Q_EMIT opened(key);
    startHeartbeat(socket, key);
    resync(key);
}

// The access token expired while the channel was down: one refresh through the
// transport (shared with the requests' 401s), then one connect with the new
// token; should that be refused too, the usual reconnect delay follows. A
// refused refresh ended the session, so the channel stops; a refresh the server
// could not serve leaves the usual reconnect delay.
QCoro::Task<> EventChannel::reconnectWithNewToken(QString key, QString tokenSent)
{
    const quint64 attempt = m_attempt;
    m_opening = true;
    bool renewed = false;
    bool failed = false;
    try {
        renewed = co_await whileAlive(this, m_session.api().refreshAfterUnauthorized(tokenSent));
    } catch (const std::exception &) {
        failed = true;
    }
    if (attempt != m_attempt)
        co_return;
    m_opening = false;
    if (failed) {
        scheduleReconnect(key);
    } else if (renewed) {
        m_connectingAfterRefresh = true;
        co_await connectTo(key);
    }
}

// Leaves an adopted socket and a pending reconnect timer in place: a different key makes that
// timer do nothing, and the bump makes a connection still opening be discarded.
void EventChannel::bind(const QString &key)
{
    m_key = key;
    ++m_attempt;
    m_opening = false;
}

void EventChannel::adopt(QWebSocket *socket, const QString &key)
{
    m_socket = socket;
    m_reconnectAttempts = 0;
    m_subscription
        = connect(socket, &QWebSocket::textMessageReceived, this, &EventChannel::handleMessage);
    connect(socket, &QWebSocket::disconnected, this, [this, socket, key] {
        if (m_socket == socket)
            scheduleReconnect(key);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket, key](QAbstractSocket::SocketError) {
            if (m_socket != socket)
                return;
            Q_EMIT noticeChanged(m_texts.pausedPrefix + socket->errorString());
            scheduleReconnect(key);
        });
}

QCoro::Task<> EventChannel::close(bool keepBinding)
{
    delete m_reconnectTimer.data();
    delete m_heartbeatTimer.data();
    m_lastSeenAt.reset();
    disconnect(m_subscription);
    RealtimeChannel::discard(m_socket.data());
    m_socket.clear();
    ++m_attempt; // a connection still opening is no longer wanted
    m_opening = false;
    // With the binding kept the attempts survive, so the delay goes on growing over repeated
    // failed connects until adopt resets it.
    if (!keepBinding) {
        m_key.reset();
        m_resyncingKey.reset();
        m_reconnectAttempts = 0;
    }
    // Nothing above suspends, so the channel is closed by the time the call returns, even for
    // callers that do not await it.
    co_return;
}

void EventChannel::scheduleReconnect(const QString &key)
{
    // An error followed by a disconnect arrives here twice; the timer made by the first call turns
    // the second away, so one failure counts once.
    if (m_key != key || !m_session.signedIn() || m_reconnectTimer)
        return;
    // With the production unit the first failure waits 2 seconds and the sixth 12; later ones stay
    // at 12.
    m_reconnectAttempts = std::min(m_reconnectAttempts + 1, RealtimeChannel::maxReconnectAttempts);
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this, key] {
        if (m_key == key && m_session.signedIn())
            connectTo(key);
    });
    m_reconnectTimer->start(RealtimeChannel::reconnectDelay(
        m_reconnectAttempts, m_session.platform().realtime.reconnectUnit));
}

void EventChannel::startHeartbeat(QWebSocket *socket, const QString &key)
{
    delete m_heartbeatTimer.data();
    // Counts from now, since close cleared the time and an unset one never counts as silent: a
    // server that sends nothing at all would go unnoticed.
    m_lastSeenAt = QDateTime::currentDateTimeUtc();
    RealtimeChannel::Heartbeat heartbeat;
    heartbeat.quietNotice = m_texts.quietNotice;
    heartbeat.pingFailedPrefix = m_texts.pingFailedPrefix;
    heartbeat.isCurrent = [this, socket, key] { return m_socket == socket && m_key == key; };
    heartbeat.lastSeen = [this] { return m_lastSeenAt; };
    // discard does not tell the socket's listeners, so the disconnected handler cannot be relied
    // on and the reconnect is scheduled here.
    heartbeat.drop = [this, socket, key](const QString &notice) {
        Q_EMIT noticeChanged(notice);
        scheduleReconnect(key);
        RealtimeChannel::discard(socket);
    };
    const RealtimeTimings &timings = m_session.platform().realtime;
    m_heartbeatTimer = RealtimeChannel::startHeartbeat(
        this, socket, timings.heartbeat, timings.silence, heartbeat);
}

QCoro::Task<> EventChannel::resync(QString key)
{
    if (m_resyncingKey == key || !m_resync)
        co_return;
    m_resyncingKey = key;
    co_await whileAlive(this, m_resync(key));
    // If another key's resync began meanwhile, the field names that one, and this late end must
    // not clear it.
    if (m_resyncingKey == key)
        m_resyncingKey.reset();
}

void EventChannel::handleMessage(const QString &message)
{
    // Set before the filters, so a pong, a repeat or unreadable text also shows that the channel
    // is alive.
    m_lastSeenAt = QDateTime::currentDateTimeUtc();
    const std::optional<QJsonObject> event = RealtimeChannel::decode(message);
    if (!event || event->value(QStringLiteral("type")).toString() == QLatin1String("pong")
        || isRepeat(*event))
        return;
    Q_EMIT eventReceived(*event);
}

// The set answers the lookup and the deque keeps the order of arrival, so both must hold the same
// ids. Neither is emptied by close, which lets a repeat be recognised after a reconnect.
bool EventChannel::isRepeat(const QJsonObject &event)
{
    const QString id = event.value(QStringLiteral("event_id")).toString();
    if (id.isEmpty())
        return false;
    if (m_seenEventIds.contains(id))
        return true;
    m_seenEventIds.insert(id);
    m_recentEventIds.push_back(id);
    // The 1025th id pushes out the oldest, which leaves the set first, while front() still refers
    // to it.
    if (m_recentEventIds.size() > rememberedEventIds) {
        m_seenEventIds.remove(m_recentEventIds.front());
        m_recentEventIds.pop_front();
    }
    return false;
}
