#pragma once

#include "engine/delivery_ticket.h"
#include "engine/event_channels.h"
#include "engine/http_util.h"

#include <QJsonObject>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class Authenticator;

// The event channels on "/ws/events/<key>", key "user:<id>" or "chat:<id>"
// (percent-encoded in the path). A user channel is open to that user only, a
// chat channel to the chat's members only. Open channels are kept per key so
// events can be fanned out to every listener of that key. The areas announce
// their events through the EventOutbox, which hands them here; each channel
// sends its events in the order they were handed over.
//
// A channel belongs to the device session whose token opened it and closes when
// that session ends (sign-out, revoke, a password change or reset), whatever
// the key; an access token that merely expires leaves it open.
class EventHub final : public EventChannels
{
public:
    // Throws the refusal (404 "chat_not_found") unless the user is a member of the chat.
    using ChatMembership = std::function<void(const QString &chatId, const QString &userId)>;

    EventHub(const Authenticator &authenticator, ChatMembership requireChatMember);

    bool isChannelPath(const QByteArray &encodedPath) const override;

    // The channel an events-path request may open. Throws the refusal
    // otherwise: 401 without a valid token, 403 for another user's channel,
    // 404 for an unknown key, 426 without a WebSocket upgrade, 404
    // "chat_not_found" for a chat the caller is not a member of. Reads the
    // database, so it runs on a worker thread.
    ChannelGrant grant(const RequestHead &head) const override;

    // Sends the event's text to every open channel of the key but the sockets
    // skipped, each holding the ticket until the event is written; returns how
    // many got it.
    qsizetype deliver(const QString &key, const std::string &text, const DeliveryTicketPtr &ticket,
        const QSet<quint64> &skipSockets = {});
    qsizetype listenerCount(const QString &key) const;
    // Runs on the I/O thread for each channel that joins, after it joined.
    using JoinListener = std::function<void(const QString &key, EventSocket &socket)>;
    void setJoinListener(JoinListener listener);

    // The sessions ended (their end committed): every channel they opened is
    // closed and hears nothing more, and one whose handshake was still under
    // way closes as it joins. Safe from any thread.
    void endSessions(const QStringList &sessionIds);

    // A channel whose handshake completed, and its end.
    void join(const ChannelGrant &grant, std::shared_ptr<EventSocket> socket) override;
    void leave(const QString &key, const EventSocket *socket) override;
    void closeAll() override;

    // Ended sessions remembered for channels whose handshake is under way (a
    // 32-character id each, about half a MiB in all); a channel granted before
    // the oldest one remembered closes as it joins, and its client reconnects.
    static constexpr std::size_t rememberedEndings = 4096;

private:
    struct Listener
    {
        std::shared_ptr<EventSocket> socket;
        QString sessionId;
    };
    struct Ending
    {
        quint64 mark;
        QString sessionId;
    };

    // Whether the grant's session ended after it was found live; m_mutex held.
    bool endedSince(const ChannelGrant &grant) const;

    const Authenticator &m_authenticator;
    ChatMembership m_requireChatMember;
    mutable std::mutex m_mutex;
    QMultiHash<QString, Listener> m_channels;
    // The latest endings, oldest first; m_endings counts every ending so far.
    std::deque<Ending> m_recentEndings;
    quint64 m_endings = 0;
    JoinListener m_joinListener;
};

// The channel key of an events path, percent-decoded, or an empty text.
QString eventsKey(const QByteArray &encodedPath);
