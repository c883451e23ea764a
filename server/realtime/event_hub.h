#pragma once

#include "engine/event_channels.h"
#include "engine/http_util.h"

#include <QJsonObject>
#include <QMultiHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class Authenticator;

// The event channels on "/ws/events/<key>", key "user:<id>" or "chat:<id>"
// (percent-encoded in the path). A user channel is open to that user only, a
// chat channel to the chat's members only. Open channels are kept per key so
// events can be fanned out to every listener of that key. Handlers publish from
// worker threads; each channel sends its events in the order they were published.
class EventHub final : public EventChannels
{
public:
    // Throws the refusal (404 "chat_not_found") unless the user is a member of the chat.
    using ChatMembership = std::function<void(const QString &chatId, const QString &userId)>;

    EventHub(const Authenticator &authenticator, ChatMembership requireChatMember);

    bool isChannelPath(const QByteArray &encodedPath) const override;

    // The channel key an events-path request may open. Throws the refusal
    // otherwise: 401 without a valid token, 403 for another user's channel,
    // 404 for an unknown key, 426 without a WebSocket upgrade, 404
    // "chat_not_found" for a chat the caller is not a member of. Reads the
    // database, so it runs on a worker thread.
    QString grantedKey(const RequestHead &head) const override;

    // Sends the event to every open channel of the key; returns how many got it.
    qsizetype publish(const QString &key, const QJsonObject &event);
    qsizetype listenerCount(const QString &key) const;

    // A channel whose handshake completed, and its end.
    void join(const QString &key, std::shared_ptr<EventSocket> socket) override;
    void leave(const QString &key, const EventSocket *socket) override;
    void closeAll() override;

private:
    const Authenticator &m_authenticator;
    ChatMembership m_requireChatMember;
    mutable std::mutex m_mutex;
    QMultiHash<QString, std::shared_ptr<EventSocket>> m_channels;
};

// The channel key of an events path, percent-decoded, or an empty text.
QString eventsKey(const QByteArray &encodedPath);
