/*
 * Runs the WebSocket event channels: decides which upgrades may open one, keeps the open sockets
 * per key and sends events to them. grantedKey() holds the access rules and runs in two places, in
 * the route rule, where a throw means no match, and in refuse(), where the same throw becomes the
 * answer. Admitted sockets arrive through a signal of the server, are filed by attach() and leave
 * the map on disconnect. The map has no lock, so calls must stay on the hub's thread.
 */
#include "realtime_hub.h"

#include "api_router.h"
#include "chats.h"
#include "sessions.h"

#include <QHttpServer>
#include <QHttpServerRouterRule>
#include <QJsonDocument>
#include <QWebSocket>

namespace {

constexpr qint64 maxIncomingMessageBytes = 64 * 1024;

// Matches an events path only when the upgrade is allowed, so QHttpServer hands
// just those sockets to the WebSocket server; every other request on the path
// falls through to the missing-route handler, which answers the refusal.
class EventsUpgradeRule : public QHttpServerRouterRule
{
public:
    using Check = std::function<bool(const QHttpServerRequest &)>;

    EventsUpgradeRule(const QString &pattern, Check check, RouterHandler handler)
        : QHttpServerRouterRule(pattern, QHttpServerRequest::Method::Get, std::move(handler))
        , m_check(std::move(check))
    { }

protected:
    // The order keeps the costly part last: m_check authenticates the caller and may look up a
    // chat membership, so it runs only once the path, the pattern and the method fit.
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *match) const override
    {
        return RealtimeHub::isEventsPath(request.url())
            && QHttpServerRouterRule::matches(request, match) && m_check(request);
    }

private:
    Check m_check;
};

bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    return headerValue(request, "upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

} // namespace

RealtimeHub::RealtimeHub(Sessions &sessions, const Chats &chats, QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_chats(chats)
{ }

void RealtimeHub::install(QHttpServer &server)
{
    // Route matching needs just yes or no, so the reason is dropped here and refuse() works it out
    // again. An internal error also counts as no, which keeps the exception out of QHttpServer.
    const auto allowed = [this](const QHttpServerRequest &request) {
        try {
            grantedKey(request);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    // The route itself writes nothing: QHttpServer then upgrades the connection.
    server.route<EventsUpgradeRule>(QStringLiteral("/ws/events/<arg>"), allowed,
        [](const QString &, QHttpServerResponder &&) {});
    connect(&server, &QHttpServer::newWebSocketConnection, this,
        [this, &server] { acceptPending(server); });
}

bool RealtimeHub::isEventsPath(const QUrl &url)
{
    return url.path().startsWith(QLatin1String("/ws/events/"));
}

void RealtimeHub::refuse(const QHttpServerRequest &request, QHttpServerResponder &&responder) const
{
    try {
        grantedKey(request);
        // The checks passed this time, so there is no refusal to report, for instance when the
        // caller became a member of the chat after the rule had run.
        writeError(std::move(responder), ApiError(400, QStringLiteral("upgrade_failed")));
    } catch (const ApiError &refusal) {
        writeError(std::move(responder), refusal);
    } catch (const std::exception &) {
        writeError(std::move(responder), ApiError(500, QStringLiteral("internal_error")));
    }
}

QString RealtimeHub::grantedKey(const QHttpServerRequest &request) const
{
    const QString key = eventsKey(request.url());
    const QString kind = key.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon: "chat:a:b" gives the id "a:b". A key without a
    // colon, or the empty key of a malformed path, leaves the id empty and ends in 404.
    const QString id = key.section(QLatin1Char(':'), 1);
    const bool knownKind = kind == QLatin1String("user") || kind == QLatin1String("chat");
    if (!knownKind || id.isEmpty())
        throw ApiError(404, QStringLiteral("unknown_channel"));
    const AuthUser caller = m_sessions.authenticate(headerValue(request, "authorization"));
    if (kind == QLatin1String("user") && id != caller.userId)
        throw ApiError(403, QStringLiteral("forbidden"));
    // Tested before the membership, so a plain GET on a chat channel gets 426 whether or not the
    // caller belongs to the chat. Another user's channel has already ended in 403.
    if (!isWebSocketUpgrade(request))
        throw ApiError(426, QStringLiteral("websocket_upgrade_required"));
    if (kind == QLatin1String("chat"))
        m_chats.requireMember(id, caller.userId);
    return key;
}

void RealtimeHub::acceptPending(QHttpServer &server)
{
    // Only upgrades the rule above let through reach this point.
    while (std::unique_ptr<QWebSocket> socket = server.nextPendingWebSocketConnection()) {
        // The signal carries no request, so the key is read again from the URL the socket was
        // opened with.
        const QString key = eventsKey(socket->requestUrl());
        attach(socket.release(), key);
    }
}

void RealtimeHub::attach(QWebSocket *socket, const QString &key)
{
    // The caller has released the socket, so the hub takes ownership: as parent it deletes sockets
    // still open when it is destroyed, and the disconnect handler deletes the others.
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    m_channels.insert(key, socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString &message) { handleText(socket, message); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, key] {
        // Removes this one pair, so other listeners of the key stay. deleteLater() is needed
        // because the socket is still emitting the signal being handled.
        m_channels.remove(key, socket);
        socket->deleteLater();
    });
}

void RealtimeHub::handleText(QWebSocket *socket, const QString &message)
{
    // Text that is not a JSON object becomes an empty object, has no "type" and is ignored without
    // an answer.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("ping")) {
        const QJsonObject pong { { QStringLiteral("type"), QStringLiteral("pong") } };
        socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(pong).toJson(QJsonDocument::Compact)));
    }
}

qsizetype RealtimeHub::publish(const QString &key, const QJsonObject &event)
{
    const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    // values() gives a separate list, so a socket leaving m_channels during the loop cannot upset
    // the iteration.
    const QList<QWebSocket *> listeners = m_channels.values(key);
    for (QWebSocket *socket : listeners)
        socket->sendTextMessage(text);
    return listeners.size();
}

qsizetype RealtimeHub::listenerCount(const QString &key) const
{
    return m_channels.count(key);
}

QString eventsKey(const QUrl &url)
{
    // Stricter than isEventsPath(), which tests the prefix alone: "/ws/events/a/b" counts as an
    // events path but has four segments, so its key is empty.
    const QStringList segments = decodedPathSegments(url);
    if (segments.size() != 3 || segments[0] != QLatin1String("ws")
        || segments[1] != QLatin1String("events"))
        return {};
    return segments[2];
}
