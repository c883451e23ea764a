#pragma once

#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/chats/chat_api.h"
#include "features/chats/chat_records.h"
#include "realtime/realtime_hub.h"

#include <QCoroTask>

#include <optional>

using ChatListModel = RecordListModel<DemoChat>;
using MessageListModel = RecordListModel<DemoMessage>;

// The chats: the list, the room that is open, and the operations on messages.
// Chat work never stops for lack of a server: signed out, in a chat that exists
// only here, or when a call fails, the work completes locally under a "local-"
// id and chatsNotice says what happened.
class ChatStore : public VeluntStore
{
    Q_OBJECT
    Q_PROPERTY(RecordListModelBase *chats READ chatsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *openChatMessages READ openChatMessagesModel CONSTANT)
    Q_PROPERTY(QString openChatId READ openChatId NOTIFY viewChanged)
    Q_PROPERTY(qint64 chatUnreadCount READ chatUnreadCount NOTIFY viewChanged)
    Q_PROPERTY(bool chatsBusy READ chatsBusy NOTIFY viewChanged)
    Q_PROPERTY(QString chatsNotice READ chatsNotice NOTIFY viewChanged)

public:
    ChatStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent = nullptr);

    const ChatListModel &chats() const { return m_chats; }
    // The messages of the chat the room shows, kept in step with that chat.
    const MessageListModel &openChatMessages() const { return m_openChatMessages; }
    QString openChatId() const { return m_openChatId; }
    qint64 chatUnreadCount() const;
    bool chatsBusy() const { return m_chatsBusy; }
    QString chatsNotice() const { return m_chatsNotice; }

    // Fixtures and tools set a scene through these; the app changes chats only
    // through the operations below.
    ChatListModel &mutableChats() { return m_chats; }
    void setChatsBusy(bool busy);
    void setChatsNotice(const QString &notice);

    QCoro::Task<> refreshChats(bool silent = false);
    QCoro::Task<> refreshChatMessages(QString chatId);
    QCoro::Task<> sendChatMessage(DemoChat chat, std::optional<QString> replyToId, QString text);
    QCoro::Task<> forwardChatMessage(DemoMessage message, QList<DemoChat> targets);
    QCoro::Task<DemoChat> createChat();
    QCoro::Task<> markChatRead(QString chatId);
    // The row of the chat with that id; a placeholder chat is appended when missing.
    qsizetype _chatById(const QString &chatId);
    void _addLocalForward(const QString &chatId, const DemoMessage &message);

    // The chat the room shows: its messages fill openChatMessages.
    Q_INVOKABLE void openChat(const QString &chatId);
    // Marks the chat read and binds the chat channel to it.
    Q_INVOKABLE void listenToChat(const QString &chatId);
    Q_INVOKABLE void startRefreshChats() { refreshChats(); }
    Q_INVOKABLE void startSendChatMessage(
        const QString &chatId, const QString &replyToId, const QString &text);
    Q_INVOKABLE void startForwardChatMessage(
        const QString &messageId, const QStringList &targetChatIds);
    Q_INVOKABLE void startCreateChat() { createChat(); }
    Q_INVOKABLE QVariant chatById(const QString &chatId) const;

    // Events the realtime channels hand to the chats.
    void _handleSummaryEvent(const QJsonObject &event);
    void _handleRoomEvent(const QJsonObject &event);

private:
    RecordListModelBase *chatsModel() { return &m_chats; }
    RecordListModelBase *openChatMessagesModel() { return &m_openChatMessages; }
    // Appends to a chat and marks it read locally, with its new preview.
    void appendChatMessage(qsizetype row, const DemoMessage &message, const QString &preview);
    // A message the server stored, appended to its chat.
    void appendFromServer(const VeluntMessage &message);
    void replaceChatMessages(qsizetype row, QList<DemoMessage> messages);
    void syncOpenChatMessages();
    // A chat's id, title and counts without its messages.
    std::optional<DemoChat> chatWithoutHistory(const QString &chatId) const;
    bool isOpenChannelChat(const QString &chatId) const;

    VeluntSession &m_session;
    RealtimeHub &m_realtime;
    ChatApi m_api;
    ChatListModel m_chats;
    MessageListModel m_openChatMessages;
    QString m_openChatId;
    bool m_chatsBusy = false;
    QString m_chatsNotice;
};
