#pragma once

#include "core/session.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <functional>
#include <optional>

// One of the server's event channels, "/ws/events/<prefix><key>": opened with
// the session's headers, kept alive by a heartbeat, dropped when silent,
// reconnected after 2·n seconds, and resynchronised after every connect.
// Identity checks (current socket, bound key) make late timers and late
// connections harmless after the channel moved on. The server delivers an
// event at least once, so one can come again (after a reconnect, say) once
// newer ones were applied: an "event_id" seen lately is dropped.
class EventChannel : public QObject
{
    Q_OBJECT

public:
    // The status lines this channel shows.
    struct Texts
    {
        QString unavailablePrefix; // before the reason it could not be opened
        QString pausedPrefix; // before the socket's error
        QString quietNotice; // silent for too long
        QString pingFailedPrefix; // before the reason a ping failed
    };
    using Resync = std::function<QCoro::Task<>(QString key)>;

    EventChannel(VeluntSession &session, QString uriPrefix, Texts texts, QObject *parent = nullptr);

    // What catches up with events missed while the channel was down.
    void setResync(Resync resync) { m_resync = std::move(resync); }

    // Binds the channel to key and (re)connects it.
    QCoro::Task<> connectTo(QString key);
    // Closes the socket; unless keepBinding, also forgets the key and the attempts.
    QCoro::Task<> close(bool keepBinding = false);
    // Binds the channel to key without connecting.
    void bind(const QString &key);

    const std::optional<QString> &key() const { return m_key; }
    QWebSocket *socket() const { return m_socket.data(); }
    bool isConnected() const;
    // A connection for the bound key is being opened.
    bool isOpening() const { return m_opening; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    const std::optional<QDateTime> &lastSeenAt() const { return m_lastSeenAt; }
    void forgetLastSeen() { m_lastSeenAt.reset(); }
    // Handles one message as if the server had sent it on this channel.
    void _receive(const QString &message) { handleMessage(message); }
    bool isResyncing() const { return m_resyncingKey.has_value(); }

Q_SIGNALS:
    // Every event but the server's pong.
    void eventReceived(const QJsonObject &event);
    // A status line for the areas that show one.
    void noticeChanged(const QString &notice);
    // The socket is open; the resync starts right after.
    void opened(const QString &key);

private:
    void scheduleReconnect(const QString &key);
    QCoro::Task<> reconnectWithNewToken(QString key, QString tokenSent);
    void startHeartbeat(QWebSocket *socket, const QString &key);
    QCoro::Task<> resync(QString key);
    void handleMessage(const QString &message);
    // Whether the event carries an id seen lately; remembers it otherwise.
    bool isRepeat(const QJsonObject &event);
    void adopt(QWebSocket *socket, const QString &key);

    VeluntSession &m_session;
    QString m_uriPrefix;
    Texts m_texts;
    Resync m_resync;
    std::optional<QString> m_key;
    QPointer<QWebSocket> m_socket;
    QMetaObject::Connection m_subscription;
    QPointer<QTimer> m_heartbeatTimer;
    QPointer<QTimer> m_reconnectTimer;
    std::optional<QDateTime> m_lastSeenAt;
    std::optional<QString> m_resyncingKey;
    int m_reconnectAttempts = 0;
    // The latest event ids, oldest first, at most rememberedEventIds (about 100 KiB).
    static constexpr std::size_t rememberedEventIds = 1024;
    std::deque<QString> m_recentEventIds;
    QSet<QString> m_seenEventIds;
    // Bumped by every close and rebinding: only a connection opened under the
    // current value may become the socket.
    quint64 m_attempt = 0;
    bool m_opening = false;
    // The next connect follows a token refresh for a handshake refused with
    // 401; if that one is refused too, it waits instead of refreshing again.
    bool m_connectingAfterRefresh = false;
};
