// The chat channel: message changes and call events of the chat opened last.
// Identity checks (current socket, bound chat) make late timers and late
// connections harmless after the channel moved to another chat.
#include "app/velunt_state.h"
#include "realtime/channel_support.h"

namespace {
constexpr int maxReconnectAttempts = 6;

bool isLocal(const QString &id)
{
    return id.startsWith(QLatin1String("local-"));
}
} // namespace

// Opening the same chat again keeps a connected socket; another chat or a lost connection starts a
// new one. The unread count drops to zero here at once, without waiting for markChatRead.
void VeluntState::listenToChat(const QString &chatId)
{
    if (!signedIn() || isLocal(chatId))
        return;
    chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
    markChatRead(chatId);
    const bool bound = chatRealtimeChatId == chatId;
    if (!bound || !chatSocket || chatSocket->state() != QAbstractSocket::ConnectedState)
        _connectChatRealtime(chatId);
    notifyListeners();
}

QCoro::Task<> VeluntState::_connectChatRealtime(QString chatId)
{
    // Set before the first wait, because this id is what each later step compares with. If chat B
    // is opened while A is still connecting, A finds B's id here and gives up.
    chatRealtimeChatId = chatId;
    const QPointer<VeluntState> alive(this);
    // true keeps the id just set and the attempt count, so repeated failures wait longer each
    // time.
    co_await _closeChatRealtime(true);
    if (!alive || !signedIn() || chatRealtimeChatId != chatId)
        co_return;
    QString error;
    QWebSocket *socket
        = co_await RealtimeChannel::open(api->eventsWebSocketUri(QStringLiteral("chat:") + chatId),
            api->webSocketHeaders(), m_platform->realtime.openTimeout, this, &error);
    if (!alive)
        co_return;
    // Checked before the failure below, so an error of the chat left behind is not shown. The
    // socket may be null here, which discard accepts.
    if (chatRealtimeChatId != chatId) {
        RealtimeChannel::discard(socket);
        co_return;
    }
    if (!socket) {
        chatsNotice = QStringLiteral("Realtime unavailable: ") + error;
        notifyListeners();
        _scheduleChatReconnect(chatId);
        co_return;
    }
    // Set before the handlers are connected, since they compare their own socket with it.
    chatSocket = socket;
    // Only a successful opening resets the count, so the next loss starts again with the shortest
    // delay.
    chatReconnectAttempts = 0;
    chatsNotice = QString();
    chatSubscription = connect(
        socket, &QWebSocket::textMessageReceived, this, &VeluntState::_handleChatRealtimeEvent);
    connect(socket, &QWebSocket::disconnected, this, [this, socket, chatId] {
        if (chatSocket == socket)
            _scheduleChatReconnect(chatId);
    });
    // An error is often followed by disconnected; the second call to _scheduleChatReconnect then
    // finds the timer waiting and does nothing.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket, chatId](QAbstractSocket::SocketError) {
            if (chatSocket != socket)
                return;
            chatsNotice = QStringLiteral("Realtime paused: ") + socket->errorString();
            notifyListeners();
            _scheduleChatReconnect(chatId);
        });
    _startChatHeartbeat(socket, chatId);
    // Changes made while no socket was open reached no handler, so the messages are loaded again.
    // The task is not awaited.
    _resyncChatRealtime(chatId);
    notifyListeners();
}

QCoro::Task<> VeluntState::_closeChatRealtime(bool keepChannel)
{
    // Deleting also empties the QPointer, which lets _scheduleChatReconnect make a new timer.
    delete chatReconnectTimer.data();
    delete chatHeartbeatTimer.data();
    chatLastSeenAt.reset();
    disconnect(chatSubscription);
    RealtimeChannel::discard(chatSocket.data());
    // Cleared at once, as a closing socket can live on for up to a second and must no longer count
    // as current.
    chatSocket.clear();
    if (!keepChannel) {
        chatRealtimeChatId.reset();
        chatResyncingId.reset();
        chatReconnectAttempts = 0;
    }
    co_return;
}

void VeluntState::_scheduleChatReconnect(const QString &chatId)
{
    // One timer at a time: error, disconnect and heartbeat may all report the same loss, yet the
    // count rises once.
    if (chatRealtimeChatId != chatId || !signedIn() || chatReconnectTimer)
        return;
    // Failures in a row count 1, 2, 3 and so on up to 6, and stay there.
    chatReconnectAttempts = std::min(chatReconnectAttempts + 1, maxReconnectAttempts);
    chatReconnectTimer = new QTimer(this);
    chatReconnectTimer->setSingleShot(true);
    connect(chatReconnectTimer, &QTimer::timeout, this, [this, chatId] {
        if (chatRealtimeChatId == chatId && signedIn())
            _connectChatRealtime(chatId);
    });
    chatReconnectTimer->start(_realtimeReconnectDelay(chatReconnectAttempts));
}

void VeluntState::_startChatHeartbeat(QWebSocket *socket, const QString &chatId)
{
    delete chatHeartbeatTimer.data();
    // Starts the silence count at the opening; with no time set, a channel that hears nothing
    // would not be found silent.
    chatLastSeenAt = QDateTime::currentDateTimeUtc();
    RealtimeChannel::Heartbeat heartbeat;
    heartbeat.quietNotice = QStringLiteral("Realtime reconnecting after quiet connection");
    heartbeat.pingFailedPrefix = QStringLiteral("Realtime ping failed: ");
    heartbeat.isCurrent
        = [this, socket, chatId] { return chatSocket == socket && chatRealtimeChatId == chatId; };
    heartbeat.lastSeen = [this] { return chatLastSeenAt; };
    heartbeat.drop = [this, socket, chatId](const QString &notice) {
        chatsNotice = notice;
        notifyListeners();
        // Scheduled here because discard cuts the socket's signals, so the disconnected handler
        // will not do it.
        _scheduleChatReconnect(chatId);
        RealtimeChannel::discard(socket);
    };
    chatHeartbeatTimer = RealtimeChannel::startHeartbeat(
        this, socket, m_platform->realtime.heartbeat, m_platform->realtime.silence, heartbeat);
}

QCoro::Task<> VeluntState::_resyncChatRealtime(QString chatId)
{
    if (chatResyncingId == chatId)
        co_return;
    chatResyncingId = chatId;
    const QPointer<VeluntState> alive(this);
    co_await refreshChatMessages(chatId);
    // Compared again because a resync of another chat may have started meanwhile, and its mark
    // must stay.
    if (alive && chatResyncingId == chatId)
        chatResyncingId.reset();
}

void VeluntState::_handleChatRealtimeEvent(const QString &message)
{
    // Stamped before decoding, so a pong or even an unreadable message proves the connection
    // alive.
    chatLastSeenAt = QDateTime::currentDateTimeUtc();
    const std::optional<QJsonObject> event = RealtimeChannel::decode(message);
    if (!event)
        return;
    const QString type = event->value(QStringLiteral("type")).toString();
    if (type == QLatin1String("pong"))
        return;
    if (type.startsWith(QLatin1String("call."))) {
        Q_EMIT realtimeCallEvent(*event);
        return;
    }
    // The event only names the chat, and its messages are then loaded anew. That may be a chat
    // other than the bound one; without an id nothing happens.
    const QString chatId = event->value(QStringLiteral("chat_id")).toString();
    if (!chatId.isEmpty())
        refreshChatMessages(chatId);
}
