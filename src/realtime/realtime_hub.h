#pragma once

#include "realtime/event_channel.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// The two event channels of a signed-in run: the user channel (chat summaries,
// notification counts, call events) and the channel of the chat opened last
// (its messages and calls). Areas subscribe to the events whose type begins
// with a prefix; each event goes to the subscribers of the longest prefix that
// matches it, so "call." events of the chat channel reach the calls and not
// the room. Areas also say how they catch up after a channel (re)opens.
class RealtimeHub : public QObject
{
    Q_OBJECT

public:
    enum class Source { UserChannel, ChatChannel, EitherChannel };
    using Handler = std::function<void(const QJsonObject &event)>;
    // Catches up on what the channel bound to key may have missed.
    using Resync = std::function<QCoro::Task<>(QString key)>;

    explicit RealtimeHub(VeluntSession &session, QObject *parent = nullptr);

    EventChannel &userChannel() { return m_userChannel; }
    EventChannel &chatChannel() { return m_chatChannel; }

    // Hands handler the events of source whose type begins with prefix ("" for
    // any type), for as long as receiver lives.
    void subscribe(Source source, const QString &prefix, QObject *receiver, Handler handler);
    // Runs resync, beside the other areas' ones, each time a channel of source
    // opens; the channel counts as caught up once all of them ended.
    void addResync(Source source, QObject *receiver, Resync resync);

    // Connects the signed-in user's channel.
    QCoro::Task<> connectUser();
    // Binds the chat channel to chatId, connecting it unless it is live or
    // opening already. The chats decide which chats have a channel.
    void listenToChat(const QString &chatId);
    // The chat the chat channel is bound to.
    std::optional<QString> boundChatId() const { return m_chatChannel.key(); }
    void dispose();

Q_SIGNALS:
    // A status line of either channel.
    void noticeChanged(const QString &notice);
    // The chat channel is open again.
    void chatChannelOpened();

private:
    struct Subscription
    {
        Source source;
        QString prefix;
        QPointer<QObject> receiver;
        Handler handler;
    };
    struct ResyncEntry
    {
        Source source;
        QPointer<QObject> receiver;
        Resync resync;
    };

    void route(Source channel, const QJsonObject &event);
    QCoro::Task<> resyncAll(Source channel, QString key);
    static bool serves(Source subscribed, Source channel);

    VeluntSession &m_session;
    EventChannel m_userChannel;
    EventChannel m_chatChannel;
    QList<Subscription> m_subscriptions;
    QList<ResyncEntry> m_resyncs;
};
