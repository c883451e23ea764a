/*
 * Opens, watches and closes the web sockets of the event channels. A channel awaits open, starts a
 * heartbeat on the socket it gets, and gives the socket to discard when done. The heartbeat keeps
 * no channel state: it asks through the callbacks whether the socket is still in use and when
 * something was last heard.
 */
#include "realtime/channel_support.h"

#include <QCoroWebSocket>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace RealtimeChannel {

// error must stay valid until the task ends. It is written only when opening fails, not when the
// owner was destroyed meanwhile.
QCoro::Task<QWebSocket *> open(QUrl uri, QMap<QByteArray, QByteArray> headers,
    std::chrono::milliseconds timeout, QObject *owner, QString *error)
{
    QNetworkRequest request(uri);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, owner);
    const QPointer<QWebSocket> guard(socket);
    const bool opened = co_await qCoro(socket).open(request, timeout);
    // The socket is the owner's child, so destroying the owner during the wait deletes it too.
    if (!guard)
        co_return nullptr;
    // The state is asked as well, since a socket that opened may have closed again before this
    // line runs.
    if (opened && socket->state() == QAbstractSocket::ConnectedState)
        co_return socket;
    *error = socket->errorString().isEmpty() ? QStringLiteral("connection timed out")
                                             : socket->errorString();
    discard(socket);
    co_return nullptr;
}

std::optional<int> handshakeStatus(const QString &openError)
{
    // "QWebSocketPrivate::processHandshake: Unhandled http status code: 401 (Unauthorized)."
    static const QRegularExpression status(
        QStringLiteral(R"(processHandshake: .*status code: (\d{3})\b)"));
    const QRegularExpressionMatch match = status.match(openError);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<QJsonObject> decode(const QString &message)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// With a limit of 30000 ms, exactly 30000 is not yet silent, 30001 is. Without a last-seen time
// the answer is false.
bool isSilent(const std::optional<QDateTime> &lastSeen, std::chrono::milliseconds silence)
{
    return lastSeen && lastSeen->msecsTo(QDateTime::currentDateTimeUtc()) > silence.count();
}

void sendPing(QWebSocket *socket, const std::function<void(const QString &)> &onFailure)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        onFailure(QStringLiteral("socket is not open"));
        return;
    }
    // The result is the number of bytes sent, so zero counts as a failure too.
    if (socket->sendTextMessage(QStringLiteral(R"({"type":"ping"})")) <= 0)
        onFailure(socket->errorString().isEmpty() ? QStringLiteral("ping was not sent")
                                                  : socket->errorString());
}

std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds unit)
{
    // Grows linearly: with a unit of 2 s, attempt 3 waits 6 s and attempt 6 waits 12 s.
    return unit * attempt;
}

QTimer *startHeartbeat(QObject *owner, QWebSocket *socket, std::chrono::milliseconds interval,
    std::chrono::milliseconds silence, Heartbeat heartbeat)
{
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [socket, silence, heartbeat] {
        // Asked before the socket is touched, as the captured pointer may belong to a socket
        // already released.
        if (!heartbeat.isCurrent())
            return;
        if (isSilent(heartbeat.lastSeen(), silence)) {
            heartbeat.drop(heartbeat.quietNotice);
            return;
        }
        // Capturing by reference works because sendPing calls onFailure before it returns, if at
        // all.
        sendPing(socket,
            [&](const QString &reason) { heartbeat.drop(heartbeat.pingFailedPrefix + reason); });
    });
    timer->start(interval);
    return timer;
}

void discard(QWebSocket *socket)
{
    if (!socket)
        return;
    // Must come before the connection made below, which it would otherwise remove, leaving the
    // socket to the timer alone.
    socket->disconnect();
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A normal close frame; a peer that does not answer within a second is cut off.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context, so the call is dropped if the socket is deleted sooner.
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace RealtimeChannel
