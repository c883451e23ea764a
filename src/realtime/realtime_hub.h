#pragma once

#include "realtime/event_channel.h"

#include <QJsonObject>
#include <QObject>

#include <functional>

// The two event channels of a signed-in run: the user channel (chat summaries,
// notification counts, call events) and the channel of the chat opened last
// (its messages and calls). Each event goes to the area its type names; the
// areas say through the resync hooks how they catch up after a reconnect.
class RealtimeHub : public QObject
{
    Q_OBJECT

public:
    explicit RealtimeHub(VeluntSession &session, QObject *parent = nullptr);

    EventChannel &userChannel() { return m_userChannel; }
    EventChannel &chatChannel() { return m_chatChannel; }

    void setUserResync(std::function<QCoro::Task<>()> resync);
    void setChatResync(std::function<QCoro::Task<>(QString chatId)> resync);

    // Connects the signed-in user's channel.
    QCoro::Task<> connectUser();
    // Binds the chat channel to chatId, connecting it unless it is live or
    // opening already. The chats decide which chats have a channel.
    void listenToChat(const QString &chatId);
    // The chat the chat channel is bound to.
    std::optional<QString> boundChatId() const { return m_chatChannel.key(); }
    void dispose();

Q_SIGNALS:
    // "chat.*" events of the user channel.
    void chatSummaryEvent(const QJsonObject &event);
    // Every other event of the bound chat's channel.
    void chatRoomEvent(const QJsonObject &event);
    // "notifications.*" events.
    void notificationEvent(const QJsonObject &event);
    // "call.*" events from either channel.
    void callEvent(const QJsonObject &event);
    // A status line of either channel.
    void noticeChanged(const QString &notice);
    // The chat channel is open again.
    void chatChannelOpened();

private:
    void routeUserEvent(const QJsonObject &event);
    void routeChatEvent(const QJsonObject &event);

    VeluntSession &m_session;
    EventChannel m_userChannel;
    EventChannel m_chatChannel;
};
