#include "realtime/event_hub.h"

#include "engine/api_router.h"
#include "engine/authenticator.h"
#include "engine/event_socket.h"

#include <QJsonDocument>

namespace {

bool isWebSocketUpgrade(const RequestHead &head)
{
    return headerValue(head.headers, "upgrade").trimmed().compare("websocket", Qt::CaseInsensitive)
        == 0;
}

} // namespace

EventHub::EventHub(const Authenticator &authenticator, ChatMembership requireChatMember)
    : m_authenticator(authenticator)
    , m_requireChatMember(std::move(requireChatMember))
{ }

bool EventHub::isChannelPath(const QByteArray &encodedPath) const
{
    return encodedPath.startsWith("/ws/events/");
}

QString EventHub::grantedKey(const RequestHead &head) const
{
    const QString key = eventsKey(head.path);
    const QString kind = key.section(QLatin1Char(':'), 0, 0);
    const QString id = key.section(QLatin1Char(':'), 1);
    const bool knownKind = kind == QLatin1String("user") || kind == QLatin1String("chat");
    if (!knownKind || id.isEmpty())
        throw ApiError(404, QStringLiteral("unknown_channel"));
    const AuthUser caller = m_authenticator.authenticate(
        headerValue(head.headers, QByteArrayLiteral("authorization")));
    if (kind == QLatin1String("user") && id != caller.userId)
        throw ApiError(403, QStringLiteral("forbidden"));
    if (!isWebSocketUpgrade(head))
        throw ApiError(426, QStringLiteral("websocket_upgrade_required"));
    if (kind == QLatin1String("chat"))
        m_requireChatMember(id, caller.userId);
    if (head.method != "GET")
        throw ApiError(400, QStringLiteral("upgrade_failed"));
    return key;
}

qsizetype EventHub::publish(const QString &key, const QJsonObject &event)
{
    const std::string text = QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString();
    QList<std::shared_ptr<EventSocket>> listeners;
    {
        const std::lock_guard lock(m_mutex);
        listeners = m_channels.values(key);
    }
    for (const std::shared_ptr<EventSocket> &socket : std::as_const(listeners))
        socket->send(text);
    return listeners.size();
}

qsizetype EventHub::listenerCount(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    return m_channels.count(key);
}

void EventHub::join(const QString &key, std::shared_ptr<EventSocket> socket)
{
    const std::lock_guard lock(m_mutex);
    m_channels.insert(key, std::move(socket));
}

void EventHub::leave(const QString &key, const EventSocket *socket)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_channels.find(key); it != m_channels.end() && it.key() == key; ++it) {
        if (it.value().get() == socket) {
            m_channels.erase(it);
            return;
        }
    }
}

void EventHub::closeAll()
{
    QMultiHash<QString, std::shared_ptr<EventSocket>> open;
    {
        const std::lock_guard lock(m_mutex);
        open.swap(m_channels);
    }
    for (const std::shared_ptr<EventSocket> &socket : std::as_const(open))
        socket->close();
}

QString eventsKey(const QByteArray &encodedPath)
{
    const QStringList segments = decodedPathSegments(encodedPath);
    if (segments.size() != 3 || segments[0] != QLatin1String("ws")
        || segments[1] != QLatin1String("events"))
        return {};
    return segments[2];
}
