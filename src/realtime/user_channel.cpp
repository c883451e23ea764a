// The user channel: chat summaries, notification counts and call events for
// the signed-in user, kept alive by a heartbeat and reconnected when lost.
#include "app/velunt_state.h"
#include "realtime/channel_support.h"
#include "realtime/notification_records.h"
#include "services/json_decode.h"

namespace {
// Caps the counter behind the delay, not the number of tries: after the sixth failure in a row the
// count stays at 6 and each further retry waits equally long.
constexpr int maxReconnectAttempts = 6;
}

std::chrono::milliseconds VeluntState::_realtimeReconnectDelay(int attempt) const
{
    return RealtimeChannel::reconnectDelay(attempt, m_platform->realtime.reconnectUnit);
}

// Replaces the user's socket: the old one is closed, the new one opened, and only on success are
// its signals, heartbeat and resync set up. A failure shows a notice and leaves the next try to
// the timer.
QCoro::Task<> VeluntState::_connectUserRealtime()
{
    if (!signedIn() || user->id.isEmpty())
        co_return;
    const QPointer<VeluntState> alive(this);
    // Passing true keeps the attempt count, so a series of failed connects waits longer each time
    // up to the cap.
    co_await _closeUserRealtime(true);
    // Checked again after the wait, because user is dereferenced just below.
    if (!alive || !signedIn())
        co_return;
    QString error;
    QWebSocket *socket = co_await RealtimeChannel::open(
        api->eventsWebSocketUri(QStringLiteral("user:") + user->id), api->webSocketHeaders(),
        m_platform->realtime.openTimeout, this, &error);
    if (!alive)
        co_return;
    if (!socket) {
        chatsNotice = QStringLiteral("Realtime summary unavailable: ") + error;
        notifyListeners();
        _scheduleUserReconnect();
        co_return;
    }
    // Stored before the handlers and the heartbeat are set up, as they recognise the current
    // socket by comparing with userSocket.
    userSocket = socket;
    userReconnectAttempts = 0;
    userSubscription = connect(
        socket, &QWebSocket::textMessageReceived, this, &VeluntState::_handleUserRealtimeEvent);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // A socket that has since been replaced may still report its disconnect and must not
        // trigger a reconnect.
        if (userSocket == socket)
            _scheduleUserReconnect();
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) {
            if (userSocket != socket)
                return;
            chatsNotice = QStringLiteral("Realtime summary paused: ") + socket->errorString();
            notifyListeners();
            _scheduleUserReconnect();
        });
    _startUserHeartbeat(socket);
    // Not awaited: the connect counts as done while the catch-up is still running.
    _resyncUserRealtime();
}

QCoro::Task<> VeluntState::_closeUserRealtime(bool keepReconnectState)
{
    // A pending reconnect ends with its timer; deleting a null pointer does nothing, so closing
    // twice is harmless.
    delete userReconnectTimer.data();
    delete userHeartbeatTimer.data();
    userLastSeenAt.reset();
    disconnect(userSubscription);
    RealtimeChannel::discard(userSocket.data());
    userSocket.clear();
    if (!keepReconnectState) {
        userReconnectAttempts = 0;
        userResyncing = false;
    }
    co_return;
}

void VeluntState::_scheduleUserReconnect()
{
    // At most one reconnect is pending. An error followed by a disconnect of the same socket
    // therefore raises the count by one, not two.
    if (!signedIn() || userReconnectTimer)
        return;
    userReconnectAttempts = std::min(userReconnectAttempts + 1, maxReconnectAttempts);
    userReconnectTimer = new QTimer(this);
    userReconnectTimer->setSingleShot(true);
    connect(userReconnectTimer, &QTimer::timeout, this, [this] {
        if (signedIn())
            _connectUserRealtime();
    });
    userReconnectTimer->start(_realtimeReconnectDelay(userReconnectAttempts));
}

void VeluntState::_startUserHeartbeat(QWebSocket *socket)
{
    delete userHeartbeatTimer.data();
    // Starts the silence clock at the connect, before any message has come.
    userLastSeenAt = QDateTime::currentDateTimeUtc();
    RealtimeChannel::Heartbeat heartbeat;
    heartbeat.quietNotice = QStringLiteral("Realtime summary reconnecting after quiet connection");
    heartbeat.pingFailedPrefix = QStringLiteral("Realtime summary ping failed: ");
    heartbeat.isCurrent = [this, socket] { return userSocket == socket; };
    heartbeat.lastSeen = [this] { return userLastSeenAt; };
    heartbeat.drop = [this, socket](const QString &notice) {
        chatsNotice = notice;
        notifyListeners();
        // The timer must be pending before the discard, so that a disconnect caused by it does not
        // count as another attempt.
        _scheduleUserReconnect();
        RealtimeChannel::discard(socket);
    };
    userHeartbeatTimer = RealtimeChannel::startHeartbeat(
        this, socket, m_platform->realtime.heartbeat, m_platform->realtime.silence, heartbeat);
}

QCoro::Task<> VeluntState::_resyncUserRealtime()
{
    if (userResyncing)
        co_return;
    userResyncing = true;
    const QPointer<VeluntState> alive(this);
    // Both refreshes are started before either is awaited, so their requests overlap instead of
    // running one after the other.
    auto chatsRefresh = refreshChats(true);
    auto notificationsRefresh = refreshNotifications(true);
    co_await std::move(chatsRefresh);
    co_await std::move(notificationsRefresh);
    if (!alive)
        co_return;
    notifyListeners();
    userResyncing = false;
}

void VeluntState::_handleUserRealtimeEvent(const QString &message)
{
    // Any message resets the silence clock, even a pong or one that cannot be decoded.
    userLastSeenAt = QDateTime::currentDateTimeUtc();
    const std::optional<QJsonObject> event = RealtimeChannel::decode(message);
    if (!event)
        return;
    const QString type = event->value(QStringLiteral("type")).toString();
    if (type == QLatin1String("pong"))
        return;
    // Call events are only handed on; neither branch below matches their type.
    if (type.startsWith(QLatin1String("call.")))
        Q_EMIT realtimeCallEvent(*event);
    if (type == QLatin1String("chat.summary.updated")) {
        const QString chatId = event->value(QStringLiteral("chat_id")).toString();
        if (chatId.isEmpty())
            return;
        const QJsonValue preview = event->value(QStringLiteral("last_message_preview"));
        const bool open = chatRealtimeChatId == chatId;
        // The open chat counts as read: a server count of 3 shows as 0 there and as 3 for any
        // other chat. A missing count is taken as 0.
        const qint64 unread = open
            ? 0
            : VeluntJson::truncate(event->value(QStringLiteral("unread_count")).toDouble(0));
        chats.update(_chatById(chatId), [&](DemoChat &chat) {
            // A preview that is absent or not a string leaves the old text standing.
            if (preview.isString())
                chat.lastMessagePreview = preview.toString();
            chat.unreadCount = unread;
        });
        // The zero above is only local; this call goes on to mark the chat as read.
        if (open)
            markChatRead(chatId);
        notifyListeners();
    } else if (type == QLatin1String("notifications.summary.updated")) {
        const QJsonValue count = event->value(QStringLiteral("unread_count"));
        if (count.isDouble())
            unreadNotifications = VeluntJson::truncate(count.toDouble());
        // The count from the event shows at once, and the refresh then replaces it with the
        // server's summary. If the event had no numeric count, the old one stays until that answer
        // arrives.
        refreshNotifications();
        notifyListeners();
    }
}

QCoro::Task<> VeluntState::refreshNotifications(bool silent)
{
    if (!signedIn())
        co_return;
    const QPointer<VeluntState> alive(this);
    auto summaryRequest = api->notificationSummary();
    auto listRequest = api->listNotifications();
    std::optional<VeluntNotificationSummary> summary;
    try {
        summary = co_await std::move(summaryRequest);
        // The list itself is not kept here; awaiting it makes its failure count. With a summary of
        // 4 and a failed list, the old count stays.
        co_await std::move(listRequest);
    } catch (const std::exception &) {
        summary.reset(); // either failing leaves the count as it was
    }
    if (!alive)
        co_return;
    if (summary)
        unreadNotifications = summary->unreadCount;
    if (!silent)
        notifyListeners();
}
