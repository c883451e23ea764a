/*
 * Joins the user channel and the chat channel into one place where areas subscribe. An event from
 * either channel reaches route tagged with its source and goes to the subscribers with the longest
 * matching prefix. After a channel opens, its resync goes through resyncAll, which runs the
 * catch-up work registered for that source. Receivers are held weakly: route and resyncAll skip
 * those that are gone, and their entries are removed when the next one is added.
 */
#include "realtime/realtime_hub.h"

#include "core/while_alive.h"

#include <vector>

namespace {

// A missing or non-text type gives "", which only an empty prefix matches.
QString typeOf(const QJsonObject &event)
{
    return event.value(QStringLiteral("type")).toString();
}

EventChannel::Texts userTexts()
{
    return { QStringLiteral("Realtime summary unavailable: "),
        QStringLiteral("Realtime summary paused: "),
        QStringLiteral("Realtime summary reconnecting after quiet connection"),
        QStringLiteral("Realtime summary ping failed: ") };
}

EventChannel::Texts chatTexts()
{
    return { QStringLiteral("Realtime unavailable: "), QStringLiteral("Realtime paused: "),
        QStringLiteral("Realtime reconnecting after quiet connection"),
        QStringLiteral("Realtime ping failed: ") };
}

} // namespace

RealtimeHub::RealtimeHub(VeluntSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_userChannel(session, QStringLiteral("user:"), userTexts(), this)
    , m_chatChannel(session, QStringLiteral("chat:"), chatTexts(), this)
{
    connect(&m_userChannel, &EventChannel::eventReceived, this,
        [this](const QJsonObject &event) { route(Source::UserChannel, event); });
    connect(&m_chatChannel, &EventChannel::eventReceived, this,
        [this](const QJsonObject &event) { route(Source::ChatChannel, event); });
    connect(&m_userChannel, &EventChannel::noticeChanged, this, &RealtimeHub::noticeChanged);
    connect(&m_chatChannel, &EventChannel::noticeChanged, this, &RealtimeHub::noticeChanged);
    connect(&m_chatChannel, &EventChannel::opened, this, &RealtimeHub::chatChannelOpened);
    m_userChannel.setResync([this](QString key) { return resyncAll(Source::UserChannel, key); });
    m_chatChannel.setResync([this](QString key) { return resyncAll(Source::ChatChannel, key); });
}

void RealtimeHub::subscribe(
    Source source, const QString &prefix, QObject *receiver, Handler handler)
{
    m_subscriptions.removeIf([](const Subscription &old) { return !old.receiver; });
    m_subscriptions.append({ source, prefix, receiver, std::move(handler) });
}

void RealtimeHub::addResync(Source source, QObject *receiver, Resync resync)
{
    m_resyncs.removeIf([](const ResyncEntry &old) { return !old.receiver; });
    m_resyncs.append({ source, receiver, std::move(resync) });
}

bool RealtimeHub::serves(Source subscribed, Source channel)
{
    return subscribed == Source::EitherChannel || subscribed == channel;
}

void RealtimeHub::route(Source channel, const QJsonObject &event)
{
    const QString type = typeOf(event);
    // Starts below zero because an empty prefix has length 0 and still counts as a match. For type
    // "call.x" with prefixes "" and "call.", longest becomes 5 and the "" subscriber gets nothing.
    // Entries whose receiver is gone are left out, so they cannot shut out a shorter prefix.
    qsizetype longest = -1;
    for (const Subscription &subscription : std::as_const(m_subscriptions)) {
        if (serves(subscription.source, channel) && subscription.receiver
            && type.startsWith(subscription.prefix))
            longest = std::max(longest, subscription.prefix.size());
    }
    // A handler may subscribe anew; the copy keeps the walk stable.
    const QList<Subscription> subscriptions = m_subscriptions;
    for (const Subscription &subscription : subscriptions) {
        // The receiver is checked again because an earlier handler in this walk may have destroyed
        // it.
        if (serves(subscription.source, channel) && subscription.receiver
            && subscription.prefix.size() == longest && type.startsWith(subscription.prefix))
            subscription.handler(event);
    }
}

QCoro::Task<> RealtimeHub::resyncAll(Source channel, QString key)
{
    // QCoro tasks run from the call on, so collecting them first lets them overlap; awaiting each
    // inside the first loop would run them one after another.
    std::vector<QCoro::Task<>> running;
    for (const ResyncEntry &entry : std::as_const(m_resyncs)) {
        if (serves(entry.source, channel) && entry.receiver)
            running.push_back(entry.resync(key));
    }
    for (QCoro::Task<> &task : running)
        co_await whileAlive(this, std::move(task));
}

QCoro::Task<> RealtimeHub::connectUser()
{
    // An empty id would ask for the channel of the bare prefix, with no user named.
    if (!m_session.signedIn() || m_session.user()->id.isEmpty())
        co_return;
    co_await m_userChannel.connectTo(m_session.user()->id);
}

void RealtimeHub::listenToChat(const QString &chatId)
{
    // A chat already bound but waiting for its reconnect timer is connected at once; connectTo
    // deletes that timer through close.
    const bool bound = m_chatChannel.key() == chatId;
    if (!bound || !(m_chatChannel.isConnected() || m_chatChannel.isOpening()))
        m_chatChannel.connectTo(chatId);
}

void RealtimeHub::dispose()
{
    // Without keepBinding the keys are forgotten too, so no reconnect is scheduled afterwards.
    m_chatChannel.close();
    m_userChannel.close();
}
