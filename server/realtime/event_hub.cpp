/*
 * Decides who may open an event channel, keeps the open sockets by channel key and fans events out
 * to them. A request first passes grant(); once its handshake completes, join() registers the
 * socket until leave(), endSessions() or closeAll() takes it out. One mutex guards the channels
 * and the record of ended sessions, and calls on sockets are made after it is released. The mark
 * that grant() takes and join() checks covers a session that ends during the handshake.
 */
#include "realtime/event_hub.h"

#include "engine/api_router.h"
#include "engine/authenticator.h"
#include "engine/event_socket.h"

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

ChannelGrant EventHub::grant(const RequestHead &head) const
{
    const QString key = eventsKey(head.path);
    const QString kind = key.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon, so "chat:a:b" gives the id "a:b"; a key without a
    // colon gives an empty id and a 404.
    const QString id = key.section(QLatin1Char(':'), 1);
    const bool knownKind = kind == QLatin1String("user") || kind == QLatin1String("chat");
    if (!knownKind || id.isEmpty())
        throw ApiError(404, QStringLiteral("unknown_channel"));
    // Taken before the session is looked up: an end committed after the look-up
    // is announced after this mark, so the join sees it.
    quint64 checkedAt = 0;
    {
        const std::lock_guard lock(m_mutex);
        checkedAt = m_endings;
    }
    const AuthUser caller = m_authenticator.authenticate(
        headerValue(head.headers, QByteArrayLiteral("authorization")));
    if (kind == QLatin1String("user") && id != caller.userId)
        throw ApiError(403, QStringLiteral("forbidden"));
    if (!isWebSocketUpgrade(head))
        throw ApiError(426, QStringLiteral("websocket_upgrade_required"));
    // Membership is asked only once the caller is known and the upgrade is wanted; the callback
    // refuses by throwing, so returning means the caller may listen.
    if (kind == QLatin1String("chat"))
        m_requireChatMember(id, caller.userId);
    if (head.method != "GET")
        throw ApiError(400, QStringLiteral("upgrade_failed"));
    return { key, caller.sessionId, checkedAt };
}

qsizetype EventHub::deliver(const QString &key, const std::string &text,
    const DeliveryTicketPtr &ticket, const QSet<quint64> &skipSockets)
{
    QList<Listener> listeners;
    {
        // The copy holds shared pointers, so a socket that leaves meanwhile stays alive for the
        // send, and the sends do not hold up joins.
        const std::lock_guard lock(m_mutex);
        listeners = m_channels.values(key);
    }
    qsizetype sent = 0;
    for (const Listener &listener : std::as_const(listeners)) {
        if (skipSockets.contains(listener.socket->id()))
            continue;
        listener.socket->send(text, ticket);
        ++sent;
    }
    return sent;
}

// Stored and read without the mutex, so it has to be set before sockets join.
void EventHub::setJoinListener(JoinListener listener)
{
    m_joinListener = std::move(listener);
}

qsizetype EventHub::listenerCount(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    return m_channels.count(key);
}

void EventHub::endSessions(const QStringList &sessionIds)
{
    QList<std::shared_ptr<EventSocket>> closing;
    {
        // Recording the endings and removing the channels under one lock leaves a joining socket
        // no gap: it is either in m_channels already or meets the ending in endedSince().
        const std::lock_guard lock(m_mutex);
        for (const QString &sessionId : sessionIds) {
            m_recentEndings.push_back({ ++m_endings, sessionId });
            if (m_recentEndings.size() > rememberedEndings)
                m_recentEndings.pop_front();
        }
        for (auto it = m_channels.begin(); it != m_channels.end();) {
            if (sessionIds.contains(it.value().sessionId)) {
                closing.append(it.value().socket);
                it = m_channels.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::shared_ptr<EventSocket> &socket : std::as_const(closing))
        socket->close();
}

// With a mark of 5, an oldest remembered ending of 6 means none was lost, while 7 means ending 6
// is forgotten and the join is refused.
bool EventHub::endedSince(const ChannelGrant &grant) const
{
    if (m_endings == grant.checkedAt)
        return false;
    // Endings after the mark that are no longer remembered may have named it.
    if (m_recentEndings.empty() || m_recentEndings.front().mark > grant.checkedAt + 1)
        return true;
    for (auto it = m_recentEndings.rbegin(); it != m_recentEndings.rend(); ++it) {
        if (it->mark <= grant.checkedAt)
            break;
        if (it->sessionId == grant.sessionId)
            return true;
    }
    return false;
}

void EventHub::join(const ChannelGrant &grant, std::shared_ptr<EventSocket> socket)
{
    bool joined = false;
    {
        const std::lock_guard lock(m_mutex);
        joined = !endedSince(grant);
        if (joined)
            m_channels.insert(grant.key, { socket, grant.sessionId });
    }
    if (!joined)
        return socket->close();
    if (m_joinListener)
        m_joinListener(grant.key, *socket);
}

// Several sockets can share a key, so the pointer picks the one; finding none is fine, since
// endSessions() or closeAll() may have removed it.
void EventHub::leave(const QString &key, const EventSocket *socket)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_channels.find(key); it != m_channels.end() && it.key() == key; ++it) {
        if (it.value().socket.get() == socket) {
            m_channels.erase(it);
            return;
        }
    }
}

void EventHub::closeAll()
{
    QMultiHash<QString, Listener> open;
    {
        const std::lock_guard lock(m_mutex);
        open.swap(m_channels);
    }
    for (const Listener &listener : std::as_const(open))
        listener.socket->drop();
}

// An empty result makes grant() answer 404 "unknown_channel".
QString eventsKey(const QByteArray &encodedPath)
{
    const QStringList segments = decodedPathSegments(encodedPath);
    if (segments.size() != 3 || segments[0] != QLatin1String("ws")
        || segments[1] != QLatin1String("events"))
        return {};
    return segments[2];
}
