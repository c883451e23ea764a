#include "features/chats/chat_store.h"

#include "features/chats/rich_text.h"
#include "services/errors.h"
#include "services/json_decode.h"
#include "services/off_thread.h"

#include <numeric>

ChatStore::ChatStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_realtime(realtime)
    , m_api(session.api())
    , m_outbox(session.platform().dataFolder)
{
    m_chats.replaceAll(DemoChat::samples());
    using Source = RealtimeHub::Source;
    realtime.subscribe(Source::UserChannel, QStringLiteral("chat."), this,
        [this](const QJsonObject &event) { _handleSummaryEvent(event); });
    realtime.subscribe(Source::ChatChannel, QString(), this,
        [this](const QJsonObject &event) { _handleRoomEvent(event); });
    // After a reconnect the list catches up on the user channel and the
    // open chat's messages on its own channel.
    realtime.addResync(Source::UserChannel, this, [this](QString) { return refreshChats(true); });
    realtime.addResync(
        Source::ChatChannel, this, [this](QString chatId) { return refreshChatMessages(chatId); });
    connect(&realtime, &RealtimeHub::noticeChanged, this, &ChatStore::setChatsNotice);
    connect(&realtime, &RealtimeHub::chatChannelOpened, this, [this] {
        setChatsNotice({});
        sendOutbox(); // the server is back
    });
}

void ChatStore::resetToSignedOut()
{
    m_chats.replaceAll(DemoChat::samples());
    m_openChatMessages.replaceAll({});
    m_openChatId.clear();
    m_chatsBusy = false;
    m_chatsBeingLearnt.clear();
    m_chatsNotice.clear();
    m_readOwed = false;
    m_delivering.clear();
    m_sentAs.clear();
    m_readsUnderWay.clear();
    m_trimmedHistories.clear();
    notifyListeners();
}

void ChatStore::setChatsBusy(bool busy)
{
    m_chatsBusy = busy;
    notifyListeners();
}

void ChatStore::setChatsNotice(const QString &notice)
{
    m_chatsNotice = notice;
    notifyListeners();
}

bool ChatStore::isOpenChannelChat(const QString &chatId) const
{
    return m_realtime.boundChatId() == chatId;
}

qsizetype ChatStore::rowOfChat(const QString &chatId) const
{
    for (qsizetype row = 0; row < m_chats.size(); ++row) {
        if (m_chats.at(row).id == chatId)
            return row;
    }
    return -1;
}

qsizetype ChatStore::_chatById(const QString &chatId)
{
    if (const qsizetype row = rowOfChat(chatId); row >= 0)
        return row;
    DemoChat placeholder;
    placeholder.id = chatId;
    placeholder.title = QStringLiteral("Chat");
    placeholder.isGroup = true;
    m_chats.append(placeholder);
    return m_chats.size() - 1;
}

QVariant ChatStore::chatById(const QString &chatId) const
{
    for (const DemoChat &chat : m_chats.items()) {
        if (chat.id == chatId)
            return QVariant::fromValue(chat);
    }
    return {};
}

std::optional<DemoChat> ChatStore::chatWithoutHistory(const QString &chatId) const
{
    for (const DemoChat &chat : m_chats.items()) {
        if (chat.id == chatId) {
            DemoChat copy = chat;
            copy.messages.clear(); // shares nothing, so appends stay cheap
            return copy;
        }
    }
    return std::nullopt;
}

qint64 ChatStore::chatUnreadCount() const
{
    qint64 sum = 0;
    for (const DemoChat &chat : m_chats.items())
        sum += std::max<qint64>(chat.unreadCount, 0);
    return sum;
}

void ChatStore::appendChatMessage(qsizetype row, const DemoMessage &message)
{
    const bool open = m_chats.at(row).id == m_openChatId;
    m_chats.update(row, [&](DemoChat &chat) {
        if (open) {
            // The room and the chat share one list: let go of the chat's
            // reference so the append does not copy the whole history.
            chat.messages = {};
            m_openChatMessages.append(message);
            chat.messages = m_openChatMessages.items();
        } else {
            chat.messages.append(message);
            keepTail(chat);
        }
        chat.unreadCount = 0;
        if (message.delivery == DemoMessage::Delivery::Stored)
            chat.lastMessagePreview = previewText(message.text, message.ranges);
    });
}

QCoro::Task<> ChatStore::learnOfChat(QString chatId)
{
    if (chatId.isEmpty() || rowOfChat(chatId) >= 0 || m_chatsBeingLearnt.contains(chatId))
        co_return;
    m_chatsBeingLearnt.insert(chatId);
    co_await refreshChats(true);
    m_chatsBeingLearnt.remove(chatId);
}

void ChatStore::appendFromServer(const VeluntMessage &message)
{
    learnOfChat(message.chatId);
    ++m_answersShown[message.chatId];
    const qsizetype row = _chatById(message.chatId);
    for (const DemoMessage &shown : m_chats.at(row).messages) {
        if (shown.id == message.id)
            return; // a reload brought it first
    }
    appendChatMessage(row, DemoMessage::fromApi(message, m_session.currentUserId()));
}

namespace {

const QString &messageKey(const DemoMessage &message)
{
    return message.id;
}

// Where the newest `count` stored messages begin; the unsent ones after them
// always stay.
qsizetype startOfTail(const QList<DemoMessage> &messages, qsizetype count)
{
    qsizetype from = messages.size();
    for (qsizetype stored = 0; from > 0 && stored < count;) {
        --from;
        if (messages.at(from).delivery == DemoMessage::Delivery::Stored)
            ++stored;
    }
    return from;
}

struct ChatMessagesUpdate
{
    QList<DemoMessage> messages;
    QList<ListEdit> roomEdits;
};

} // namespace

QCoro::Task<bool> ChatStore::showServerMessages(
    QString chatId, History history, quint64 answersBefore)
{
    const quint64 ticket = history.ticket;
    QList<VeluntMessage> received = std::move(history.messages);
    const bool open = chatId == m_openChatId;
    const quint64 roomRevision = m_openChatMessages.revision();
    QList<DemoMessage> room = open ? m_openChatMessages.items() : QList<DemoMessage>();
    QList<DemoMessage> unsent = unsentOf(chatId);
    const QList<DemoMessage> unsentBefore = unsent;
    const std::optional<QString> me = m_session.currentUserId();
    // A named work, not a temporary inside the co_await: GCC 12 mishandles
    // the lifetime of capturing lambdas there.
    auto build = [received = std::move(received), unsent = std::move(unsent), me,
                     room = std::move(room)]() mutable {
        // Moved out so the room's list is let go of here, before the UI
        // thread resumes and edits it.
        const QList<DemoMessage> before = std::move(room);
        ChatMessagesUpdate result;
        // Room to grow: the next messages are inserted into this list in
        // place, and a full list would be copied whole to make room.
        result.messages.reserve(received.size() + unsent.size() + 64);
        for (const VeluntMessage &message : std::as_const(received))
            result.messages.append(DemoMessage::fromApi(message, me));
        result.messages.append(unsent);
        result.roomEdits = diffByKey(before, result.messages, messageKey);
        return result;
    };
    ChatMessagesUpdate update = co_await whileAlive(this, offThread(std::move(build)));
    if (answersShownIn(chatId) != answersBefore)
        co_return false;
    if (isOutdated(chatId, ticket))
        co_return true;
    m_historyShown[chatId] = ticket;
    // Messages written, sent or dropped while the records were built: the
    // chat ends with its unsent messages as they are now.
    const QList<DemoMessage> unsentNow = unsentOf(chatId);
    const bool unsentAsBefore = unsentNow == unsentBefore;
    if (!unsentAsBefore) {
        update.messages.resize(update.messages.size() - unsentBefore.size());
        update.messages.append(unsentNow);
    }
    const bool roomAsBefore = open && chatId == m_openChatId
        && m_openChatMessages.revision() == roomRevision && unsentAsBefore;
    setChatMessages(chatId, std::move(update.messages),
        roomAsBefore ? std::optional(std::move(update.roomEdits)) : std::nullopt);
    co_return true;
}

QList<DemoMessage> ChatStore::unsentOf(const QString &chatId)
{
    QList<DemoMessage> unsent = userOutbox().messagesOf(chatId);
    for (DemoMessage &message : unsent) {
        if (m_delivering.contains(message.id))
            message.delivery = DemoMessage::Delivery::Sending;
    }
    return unsent;
}

bool ChatStore::keepsOnlyTail(const QString &chatId) const
{
    return chatId != m_openChatId && m_session.signedIn() && !isLocalId(chatId);
}

void ChatStore::keepTail(DemoChat &chat)
{
    if (!keepsOnlyTail(chat.id))
        return;
    const qsizetype from = startOfTail(chat.messages, closedChatTail);
    if (from == 0)
        return;
    m_trimmedHistories.insert(chat.id);
    // A new list rather than one shrunk in place, so the history's storage goes.
    QList<DemoMessage> tail = chat.messages.mid(from);
    releaseOffThread(std::exchange(chat.messages, std::move(tail)));
}

void ChatStore::setChatMessages(
    const QString &chatId, QList<DemoMessage> messages, std::optional<QList<ListEdit>> roomEdits)
{
    const bool open = chatId == m_openChatId;
    const auto showInRoom = [&] {
        if (!roomEdits)
            roomEdits = diffByKey(m_openChatMessages.items(), messages, messageKey);
        releaseOffThread(m_openChatMessages.applyEdits(*roomEdits, messages));
    };
    const qsizetype row = rowOfChat(chatId);
    if (row < 0) {
        if (open)
            showInRoom();
        return;
    }
    m_chats.update(row, [&](DemoChat &chat) {
        chat.lastMessagePreview = lastStoredPreview(messages);
        QList<DemoMessage> before = std::exchange(chat.messages, QList<DemoMessage>());
        if (open) {
            // The room shares this list: once the chat lets go of it, the room
            // edits its own list in place.
            before = QList<DemoMessage>();
            showInRoom();
        } else {
            releaseOffThread(std::move(before));
        }
        // The server's whole list: what the chat keeps of it is all there is
        // to know, unless keepTail drops the older part.
        m_trimmedHistories.remove(chatId);
        chat.messages = std::move(messages);
        keepTail(chat);
    });
}

void ChatStore::syncOpenChatMessages()
{
    const QVariant chat = chatById(m_openChatId);
    setChatMessages(
        m_openChatId, chat.isValid() ? chat.value<DemoChat>().messages : QList<DemoMessage>());
}

void ChatStore::openChat(const QString &chatId)
{
    if (chatId != m_openChatId) {
        const QString closed = std::exchange(m_openChatId, chatId);
        // Another chat: the room starts over rather than morphing row by row.
        // A chat that held only its tail shows that until its history comes.
        const QVariant chat = chatById(chatId);
        m_openChatMessages.replaceAll(
            chat.isValid() ? chat.value<DemoChat>().messages : QList<DemoMessage>());
        // The room let go of the chat it showed: that one keeps its tail.
        if (const qsizetype row = rowOfChat(closed); row >= 0)
            m_chats.update(row, [this](DemoChat &left) { keepTail(left); });
    }
    notifyListeners();
}

bool ChatStore::readingChat(const QString &chatId) const
{
    return m_roomInView && chatId == m_openChatId && isOpenChannelChat(chatId);
}

void ChatStore::setRoomInView(bool inView)
{
    if (inView == m_roomInView)
        return;
    m_roomInView = inView;
    const qsizetype row = rowOfChat(m_openChatId);
    const bool unread = row >= 0 && (m_chats.at(row).unreadCount > 0 || m_readOwed);
    if (unread && readingChat(m_openChatId)) {
        m_readOwed = false;
        m_chats.update(row, [](DemoChat &open) { open.unreadCount = 0; });
        markChatRead(m_openChatId);
    }
    notifyListeners();
}

QCoro::Task<> ChatStore::refreshChats(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        const std::optional<QString> userId = m_session.currentUserId();
        QList<DemoChat> fresh;
        // One chat after the other; the list changes only when all arrived.
        const QList<VeluntChat> listed = co_await whileAlive(this, m_api.listChats());
        const QList<History> histories = co_await fetchHistories(listed);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            const QString &chatId = listed.at(i).id;
            DemoChat chat = DemoChat::fromApi(listed.at(i), histories.at(i).messages, userId);
            if (histories.at(i).trimmed && chatId == m_openChatId) {
                // Opened while its list was on the way, so only the tail was
                // kept: the room keeps what it shows, and its own load (the
                // chat channel's) brings the rest.
                chat.messages = m_openChatMessages.items();
            } else {
                chat.messages.append(unsentOf(chatId));
                m_historyShown[chatId] = histories.at(i).ticket;
            }
            if (histories.at(i).trimmed)
                m_trimmedHistories.insert(chatId);
            else
                m_trimmedHistories.remove(chatId);
            if (readingChat(chatId))
                chat.unreadCount = 0;
            fresh.append(std::move(chat));
        }
        // Rows move with their chats; the room keeps its place.
        m_chats.assign(std::move(fresh), [](const DemoChat &chat) { return chat.id; });
        syncOpenChatMessages();
    };
    Operation refresh;
    refresh.guard = OperationGuard::signedIn(m_session);
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    refresh.successNotice = QString();
    refresh.failurePrefix = QStringLiteral("Using local chat fallback: ");
    if (co_await runOperation(*this, { &m_chatsBusy, &m_chatsNotice }, std::move(refresh), steps))
        co_await sendOutbox();
}

// A message whose send was answered while a list was on its way is missing
// from that list if the server stored it after it answered the list; by then
// the message is no longer unsent either, so showing the list would take it
// out of its chat. Such a list is asked for again.
QCoro::Task<QList<ChatStore::History>> ChatStore::fetchHistories(QList<VeluntChat> chats)
{
    QList<History> histories(chats.size());
    QList<quint64> answersBefore(chats.size());
    QList<qsizetype> due(chats.size());
    std::iota(due.begin(), due.end(), 0);
    while (!due.isEmpty()) {
        for (const qsizetype i : std::as_const(due)) {
            const QString &chatId = chats.at(i).id;
            answersBefore[i] = answersShownIn(chatId);
            histories[i].ticket = askForHistory(chatId);
            QList<VeluntMessage> messages = co_await whileAlive(this, m_api.listMessages(chatId));
            // Every chat's list is fetched; a chat that is not open keeps its
            // newest messages only (its preview, and a room's first screen).
            histories[i].trimmed = keepsOnlyTail(chatId) && messages.size() > closedChatTail;
            if (histories[i].trimmed) {
                histories[i].messages = messages.sliced(messages.size() - closedChatTail);
                releaseOffThread(std::move(messages));
            } else {
                histories[i].messages = std::move(messages);
            }
        }
        due.clear();
        for (qsizetype i = 0; i < chats.size(); ++i) {
            const QString &chatId = chats.at(i).id;
            if (answersShownIn(chatId) != answersBefore.at(i)
                || isOutdated(chatId, histories.at(i).ticket))
                due.append(i);
        }
    }
    co_return histories;
}

QCoro::Task<> ChatStore::refreshChatMessages(QString chatId)
{
    if (!m_session.signedIn() || isLocalId(chatId))
        co_return;
    try {
        bool shown = false;
        while (!shown) { // see fetchHistories
            const quint64 answersBefore = answersShownIn(chatId);
            History received { {}, askForHistory(chatId) };
            received.messages = co_await whileAlive(this, m_api.listMessages(chatId));
            shown = co_await showServerMessages(chatId, std::move(received), answersBefore);
        }
        if (readingChat(chatId)) {
            m_chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
            markChatRead(chatId);
        }
        m_chatsNotice = QString();
    } catch (const std::exception &error) {
        m_chatsNotice = QStringLiteral("Chat refresh failed: ") + errorText(error);
    }
    notifyListeners();
}

QCoro::Task<> ChatStore::markChatRead(QString chatId)
{
    if (!m_session.signedIn() || isLocalId(chatId))
        co_return;
    try {
        co_await whileAlive(this, m_api.markChatRead(chatId));
    } catch (const std::exception &) {
        // A missed read mark is retried by the next open or event; meanwhile
        // the server's count is the truth.
        if (m_readsUnderWay.remove(chatId))
            notifyListeners();
        co_return;
    }
    m_chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
    notifyListeners();
}

void ChatStore::listenToChat(const QString &chatId)
{
    if (!m_session.signedIn() || isLocalId(chatId))
        return;
    // A chat channel that opens now catches the room up; one already open
    // does not, so a room that holds only its chat's tail asks for the rest.
    const bool channelOpen = isOpenChannelChat(chatId) && m_realtime.chatChannel().isConnected();
    m_realtime.listenToChat(chatId);
    if (channelOpen && m_trimmedHistories.contains(chatId))
        refreshChatMessages(chatId);
    Q_EMIT listeningToChat(chatId);
    // Opening a chat reads it, now or as soon as the room is in view.
    m_readOwed = !readingChat(chatId);
    if (!m_readOwed) {
        m_chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
        markChatRead(chatId);
    }
    notifyListeners();
}

void ChatStore::_handleSummaryEvent(const QJsonObject &event)
{
    if (event.value(QStringLiteral("type")).toString() != QLatin1String("chat.summary.updated"))
        return;
    const QString chatId = event.value(QStringLiteral("chat_id")).toString();
    if (chatId.isEmpty())
        return;
    const QJsonValue preview = event.value(QStringLiteral("last_message_preview"));
    const bool reading = readingChat(chatId);
    const qint64 serverUnread
        = VeluntJson::truncate(event.value(QStringLiteral("unread_count")).toDouble(0));
    learnOfChat(chatId);
    m_chats.update(_chatById(chatId), [&](DemoChat &chat) {
        if (preview.isString())
            chat.lastMessagePreview = preview.toString();
        chat.unreadCount = reading ? 0 : serverUnread;
    });
    // Only a read mark that moves something is sent: the answer to one is a
    // summary of its own, which must not start another.
    if (reading && serverUnread > 0) {
        m_readsUnderWay.insert(chatId, { serverUnread, false });
        markChatRead(chatId);
    } else if (serverUnread == 0 && m_readsUnderWay.contains(chatId)) {
        m_readsUnderWay[chatId].confirmed = true;
    }
    notifyListeners();
}

qint64 ChatStore::unreadBeingRead() const
{
    qint64 sum = 0;
    for (const ReadUnderWay &read : m_readsUnderWay)
        sum += read.unread;
    return sum;
}

void ChatStore::notificationCountArrived()
{
    if (m_readsUnderWay.removeIf([](const auto &read) { return read.value().confirmed; }) > 0)
        notifyListeners();
}

void ChatStore::_handleRoomEvent(const QJsonObject &event)
{
    const QString chatId = event.value(QStringLiteral("chat_id")).toString();
    if (!chatId.isEmpty())
        refreshChatMessages(chatId);
}
