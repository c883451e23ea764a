#pragma once

#include "core/operation.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/chats/chat_api.h"
#include "features/chats/chat_outbox.h"
#include "features/chats/chat_records.h"
#include "realtime/realtime_hub.h"

#include <QCoroTask>

#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

using ChatListModel = RecordListModel<DemoChat>;
using MessageListModel = RecordListModel<DemoMessage>;

// The chats: the list, the room that is open, and the operations on messages.
// Chat work never stops for lack of a server. Signed out or in a chat that
// exists only here, the work completes locally under a "local-" id. A message
// of a signed-in user that does not reach the server waits in the outbox,
// shown in its chat as not sent, and goes out when the server answers again.
class ChatStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(RecordListModelBase *chats READ chatsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *openChatMessages READ openChatMessagesModel CONSTANT)
    Q_PROPERTY(QString openChatId READ openChatId NOTIFY viewChanged)
    Q_PROPERTY(qint64 chatUnreadCount READ chatUnreadCount NOTIFY viewChanged)
    Q_PROPERTY(bool chatsBusy READ chatsBusy NOTIFY viewChanged)
    Q_PROPERTY(QString chatsNotice READ chatsNotice NOTIFY viewChanged)
    // The room is on screen in the active window: only then are its messages read.
    Q_PROPERTY(bool roomInView READ roomInView WRITE setRoomInView NOTIFY viewChanged)

public:
    ChatStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent = nullptr);

    // How many of its newest stored messages a server chat that is not open
    // keeps: its preview comes from them, and a room opening on it has a
    // screenful to show while the chat's whole history comes in.
    static constexpr qsizetype closedChatTail = 24;

    const ChatListModel &chats() const { return m_chats; }
    // The messages of the chat the room shows, kept in step with that chat.
    const MessageListModel &openChatMessages() const { return m_openChatMessages; }
    QString openChatId() const { return m_openChatId; }
    qint64 chatUnreadCount() const;
    bool chatsBusy() const { return m_chatsBusy; }
    QString chatsNotice() const { return m_chatsNotice; }
    bool roomInView() const { return m_roomInView; }
    // Coming back to the room reads what arrived meanwhile.
    void setRoomInView(bool inView);
    const ChatOutbox &outbox() const { return m_outbox; }

    // Fixtures and tools set a scene through these; the app changes chats only
    // through the operations below.
    ChatListModel &mutableChats() { return m_chats; }
    void setChatsBusy(bool busy);
    void setChatsNotice(const QString &notice);
    // After a sign-out: the sample chats and no open room; the outbox file of
    // the user who left stays on disk for their next sign-in.
    void resetToSignedOut() override;
    QCoro::Task<> refreshAfterSignIn() override { return refreshChats(true); }

    QCoro::Task<> refreshChats(bool silent = false);
    // Something happened in a chat this list does not know yet (someone
    // started it with me): a silent refresh brings its title and members.
    QCoro::Task<> learnOfChat(QString chatId);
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
    // A message that was not sent: try again now, or drop it.
    Q_INVOKABLE void retryUnsent(const QString &localId);
    Q_INVOKABLE void discardUnsent(const QString &localId);
    // Sends every unsent message the server has not refused, oldest first,
    // until one fails for want of the server.
    QCoro::Task<> sendOutbox();
    Q_INVOKABLE QVariant chatById(const QString &chatId) const;

    // Unread messages of chats read here that the server may still count as
    // notifications: from the summary that brought them until the count the
    // server pushes after its read mark moved (it follows that chat's summary
    // on the user channel; a count fetched earlier may still hold them).
    qint64 unreadBeingRead() const;
    // The server pushed its notification count: the reads it confirmed are in it.
    void notificationCountArrived();

    // Events the realtime channels hand to the chats.
    void _handleSummaryEvent(const QJsonObject &event);
    void _handleRoomEvent(const QJsonObject &event);

Q_SIGNALS:
    // A server chat was opened for live reading; its call is looked up too.
    void listeningToChat(const QString &chatId);

private:
    RecordListModelBase *chatsModel() { return &m_chats; }
    RecordListModelBase *openChatMessagesModel() { return &m_openChatMessages; }
    // Appends to a chat and marks it read locally; a stored message becomes
    // its preview.
    void appendChatMessage(qsizetype row, const DemoMessage &message);
    // A message the server stored, appended to its chat.
    void appendFromServer(const VeluntMessage &message);
    // How many messages the chat took from the server's answers so far (its
    // own sends, forwards): a list asked for at another count may lack one.
    quint64 answersShownIn(const QString &chatId) const { return m_answersShown.value(chatId); }
    // Lists of a chat's messages may come back in any order (each message that
    // arrives in a room asks for one): each list asked for takes a ticket, and
    // one older than the list its chat shows is not shown.
    struct History
    {
        QList<VeluntMessage> messages;
        quint64 ticket = 0;
        // Only its newest messages were kept: the chat was not open.
        bool trimmed = false;
    };
    quint64 askForHistory(const QString &chatId) { return ++m_historiesAsked[chatId]; }
    bool isOutdated(const QString &chatId, quint64 ticket) const
    {
        return ticket < m_historyShown.value(chatId);
    }
    // Each chat's messages, the lists asked for again until none may lack an
    // answer shown while they were on the way, or is older than one shown.
    QCoro::Task<QList<History>> fetchHistories(QList<VeluntChat> chats);
    // Shows the server's messages of a chat followed by its unsent ones, unless
    // the chat was shown an answer after the list was asked for at
    // answersBefore (false then), or a newer list (true, nothing to do). The
    // records are built and compared with the room off the UI thread; the room
    // then changes only where they differ.
    QCoro::Task<bool> showServerMessages(QString chatId, History received, quint64 answersBefore);
    void setChatMessages(const QString &chatId, QList<DemoMessage> messages,
        std::optional<QList<ListEdit>> roomEdits = std::nullopt);
    void syncOpenChatMessages();
    // A server chat that is not open holds only its newest messages; its whole
    // history is the server's to give again when it opens.
    bool keepsOnlyTail(const QString &chatId) const;
    // Drops the older part of a chat's messages when it keepsOnlyTail.
    void keepTail(DemoChat &chat);
    // Edits one message of a chat (and of the room, when it shows that chat);
    // the message goes when keep answers false.
    void editMessage(const QString &chatId, const QString &messageId,
        const std::function<bool(DemoMessage &)> &keep);
    void removeMessage(const QString &chatId, const QString &messageId);
    void setDelivery(const QString &chatId, const QString &messageId,
        DemoMessage::Delivery delivery, const QString &error = {});
    bool readingChat(const QString &chatId) const;
    // The row of the chat with that id, or -1.
    qsizetype rowOfChat(const QString &chatId) const;
    ChatOutbox &userOutbox();
    // The chat's unsent messages as its room shows them, oldest first.
    QList<DemoMessage> unsentOf(const QString &chatId);
    // Sends one unsent message; false when the server could not be reached.
    QCoro::Task<bool> deliver(UnsentMessage message);
    std::optional<QString> serverReplyTarget(const std::optional<QString> &replyToId) const;
    // A chat's id, title and counts without its messages.
    std::optional<DemoChat> chatWithoutHistory(const QString &chatId) const;
    bool isOpenChannelChat(const QString &chatId) const;

    VeluntSession &m_session;
    RealtimeHub &m_realtime;
    ChatApi m_api;
    ChatListModel m_chats { this };
    MessageListModel m_openChatMessages { this };
    QString m_openChatId;
    bool m_chatsBusy = false;
    // Chats a silent list refresh is already fetching for, so a burst of
    // events for one new chat asks for the list once.
    QSet<QString> m_chatsBeingLearnt;
    QString m_chatsNotice;
    bool m_roomInView = false;
    // The open chat was opened out of view: it is marked read once in view.
    bool m_readOwed = false;
    ChatOutbox m_outbox;
    // Unsent messages with a send under way, and where sent ones went.
    QSet<QString> m_delivering;
    QHash<QString, QString> m_sentAs;
    bool m_sendingOutbox = false;
    QHash<QString, quint64> m_answersShown;
    QHash<QString, quint64> m_historiesAsked;
    QHash<QString, quint64> m_historyShown;
    // Chats holding only the tail of a longer history.
    QSet<QString> m_trimmedHistories;
    struct ReadUnderWay
    {
        qint64 unread = 0;
        // The server's summary says the chat is read: its next notification
        // count leaves these messages out.
        bool confirmed = false;
    };
    QHash<QString, ReadUnderWay> m_readsUnderWay;
};
