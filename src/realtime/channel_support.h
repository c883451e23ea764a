#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <optional>

// Pieces both event channels share.
namespace RealtimeChannel {

// Opens a socket with the handshake headers; nothing (and the error's text in
// *error) when it cannot be opened in time.
QCoro::Task<QWebSocket *> open(QUrl uri, QMap<QByteArray, QByteArray> headers,
    std::chrono::milliseconds timeout, QObject *owner, QString *error);

// The HTTP status a refused opening handshake was answered with, read from the
// socket's error text (the only place Qt 6.4 reports it); nothing for other failures.
std::optional<int> handshakeStatus(const QString &openError);

// A message's JSON object; nothing for text that is not a JSON object.
std::optional<QJsonObject> decode(const QString &message);

// True when a last-seen time is set and more than silence has passed since.
bool isSilent(const std::optional<QDateTime> &lastSeen, std::chrono::milliseconds silence);

// Sends {"type":"ping"}; on failure calls onFailure with the reason.
void sendPing(QWebSocket *socket, const std::function<void(const QString &)> &onFailure);

// Reconnect attempts are counted up to this, so the delay stops growing there.
constexpr int maxReconnectAttempts = 6;

// 2 × n seconds in production (n is capped at maxReconnectAttempts by the callers).
std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds unit);

// What a heartbeat tick needs to know about its channel and do when it fails.
struct Heartbeat
{
    QString quietNotice; // shown when the channel has been silent too long
    QString pingFailedPrefix; // shown before the reason a ping failed
    std::function<bool()> isCurrent; // the channel still uses the socket
    std::function<std::optional<QDateTime>()> lastSeen; // when it last heard anything
    std::function<void(const QString &notice)> drop; // show, reconnect later, close
};

// A timer that every interval drops a silent channel or sends it a ping.
QTimer *startHeartbeat(QObject *owner, QWebSocket *socket, std::chrono::milliseconds interval,
    std::chrono::milliseconds silence, Heartbeat heartbeat);

// Closes a socket with a normal close frame (cut off if the peer does not
// answer within a second) and releases it, without telling its listeners.
void discard(QWebSocket *socket);

} // namespace RealtimeChannel
