#include "features/chats/chat_store.h"

#include "features/chats/rich_text.h"
#include "services/errors.h"
#include "services/json_decode.h"

#include <chrono>

namespace {

bool isLocal(const QString &id)
{
    return id.startsWith(QLatin1String("local-"));
}

QString micros()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return QString::number(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

QJsonArray rangesJson(const QList<DemoRichRange> &ranges)
{
    QJsonArray json;
    for (const DemoRichRange &range : ranges)
        json.append(range.toJson());
    return json;
}

} // namespace

ChatStore::ChatStore(VeluntSession &session, RealtimeHub &realtime, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_realtime(realtime)
    , m_api(session.api())
{
    m_chats.replaceAll(DemoChat::samples());
    realtime.setChatResync([this](QString chatId) { return refreshChatMessages(chatId); });
    connect(&realtime, &RealtimeHub::chatSummaryEvent, this, &ChatStore::_handleSummaryEvent);
    connect(&realtime, &RealtimeHub::chatRoomEvent, this, &ChatStore::_handleRoomEvent);
    connect(&realtime, &RealtimeHub::noticeChanged, this, &ChatStore::setChatsNotice);
    connect(&realtime, &RealtimeHub::chatChannelOpened, this, [this] { setChatsNotice({}); });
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

qsizetype ChatStore::_chatById(const QString &chatId)
{
    for (qsizetype row = 0; row < m_chats.size(); ++row) {
        if (m_chats.at(row).id == chatId)
            return row;
    }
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

void ChatStore::appendChatMessage(qsizetype row, const DemoMessage &message, const QString &preview)
{
    m_chats.update(row, [&](DemoChat &chat) {
        chat.messages.append(message);
        chat.unreadCount = 0;
        chat.lastMessagePreview = preview;
    });
    if (m_chats.at(row).id == m_openChatId)
        m_openChatMessages.append(message);
}

void ChatStore::appendFromServer(const VeluntMessage &message)
{
    appendChatMessage(_chatById(message.chatId),
        DemoMessage::fromApi(message, m_session.currentUserId()), message.plainText);
}

void ChatStore::replaceChatMessages(qsizetype row, QList<DemoMessage> messages)
{
    if (m_chats.at(row).id == m_openChatId)
        m_openChatMessages.replaceAll(messages);
    m_chats.update(row, [&](DemoChat &chat) {
        chat.lastMessagePreview = messages.isEmpty() ? QString() : messages.last().text;
        chat.messages = std::move(messages);
    });
}

void ChatStore::syncOpenChatMessages()
{
    const QVariant chat = chatById(m_openChatId);
    m_openChatMessages.replaceAll(
        chat.isValid() ? chat.value<DemoChat>().messages : QList<DemoMessage>());
}

void ChatStore::openChat(const QString &chatId)
{
    m_openChatId = chatId;
    syncOpenChatMessages();
    notifyListeners();
}

QCoro::Task<> ChatStore::refreshChats(bool silent)
{
    if (!m_session.signedIn())
        co_return;
    if (!silent) {
        m_chatsBusy = true;
        m_chatsNotice = QString();
        notifyListeners();
    }
    const QPointer<ChatStore> alive(this);
    try {
        const std::optional<QString> userId = m_session.currentUserId();
        QList<DemoChat> fresh;
        // One chat after the other; the list changes only when all arrived.
        const QList<VeluntChat> listed = co_await m_api.listChats();
        for (const VeluntChat &chat : listed) {
            const QList<VeluntMessage> messages = co_await m_api.listMessages(chat.id);
            fresh.append(DemoChat::fromApi(chat, messages, userId));
        }
        if (!alive)
            co_return;
        m_chats.replaceAll(std::move(fresh));
        syncOpenChatMessages();
        m_chatsNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_chatsNotice = QStringLiteral("Using local chat fallback: ") + errorText(error);
    }
    m_chatsBusy = false;
    notifyListeners();
}

QCoro::Task<> ChatStore::refreshChatMessages(QString chatId)
{
    if (!m_session.signedIn() || isLocal(chatId))
        co_return;
    const QPointer<ChatStore> alive(this);
    try {
        const QList<VeluntMessage> received = co_await m_api.listMessages(chatId);
        if (!alive)
            co_return;
        QList<DemoMessage> messages;
        messages.reserve(received.size());
        for (const VeluntMessage &message : received)
            messages.append(DemoMessage::fromApi(message, m_session.currentUserId()));
        const qsizetype row = _chatById(chatId);
        replaceChatMessages(row, std::move(messages));
        if (isOpenChannelChat(chatId)) {
            m_chats.update(row, [](DemoChat &chat) { chat.unreadCount = 0; });
            markChatRead(chatId);
        }
        m_chatsNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_chatsNotice = QStringLiteral("Chat refresh failed: ") + errorText(error);
    }
    notifyListeners();
}

QCoro::Task<> ChatStore::sendChatMessage(
    DemoChat chat, std::optional<QString> replyToId, QString text)
{
    // Only the id is needed; holding the copy's messages would make the append
    // below copy the chat's whole history.
    chat.messages.clear();
    const QString trimmed = text.trimmed();
    const PreparedMessageText prepared
        = prepareMessageText(trimmed.isEmpty() ? QStringLiteral("Voice message") : trimmed);
    const QPointer<ChatStore> alive(this);
    if (m_session.signedIn() && !isLocal(chat.id)) {
        try {
            const VeluntMessage answer = co_await m_api.sendMessage(
                chat.id, prepared.text, replyToId, rangesJson(prepared.ranges));
            if (!alive)
                co_return;
            appendFromServer(answer);
            m_chatsNotice = QString();
            notifyListeners();
            co_return;
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            m_chatsNotice = QStringLiteral("Message kept locally: ") + errorText(error);
        }
    }
    DemoMessage local;
    local.id = QStringLiteral("local-message-") + micros();
    local.author = QStringLiteral("me");
    local.text = prepared.text;
    local.replyToId = replyToId;
    local.ranges = prepared.ranges;
    appendChatMessage(_chatById(chat.id), local, prepared.text);
    notifyListeners();
}

void ChatStore::_addLocalForward(const QString &chatId, const DemoMessage &message)
{
    DemoMessage copy;
    copy.id = QStringLiteral("local-forward-") + chatId + QLatin1Char('-') + micros();
    copy.author = QStringLiteral("me");
    copy.text = message.text;
    copy.replyToId = message.id;
    copy.forwardedFromId = message.id;
    copy.ranges = message.ranges;
    appendChatMessage(_chatById(chatId), copy, message.text);
}

QCoro::Task<> ChatStore::forwardChatMessage(DemoMessage message, QList<DemoChat> targets)
{
    if (targets.isEmpty())
        co_return;
    for (DemoChat &target : targets)
        target.messages.clear(); // see sendChatMessage
    QStringList serverTargets;
    for (const DemoChat &target : targets) {
        if (!isLocal(target.id))
            serverTargets.append(target.id);
    }
    const QPointer<ChatStore> alive(this);
    if (m_session.signedIn() && !serverTargets.isEmpty() && !isLocal(message.id)) {
        try {
            const QList<VeluntMessage> copies
                = co_await m_api.forwardMessage(message.id, serverTargets);
            if (!alive)
                co_return;
            for (const VeluntMessage &copy : copies)
                appendFromServer(copy);
            for (const DemoChat &target : targets) {
                if (isLocal(target.id))
                    _addLocalForward(target.id, message);
            }
            m_chatsNotice = QString();
            notifyListeners();
            co_return;
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            m_chatsNotice
                = QStringLiteral("Forwarded locally, backend unavailable: ") + errorText(error);
        }
    }
    for (const DemoChat &target : targets)
        _addLocalForward(target.id, message);
    notifyListeners();
}

QCoro::Task<DemoChat> ChatStore::createChat()
{
    const QString title = QStringLiteral("Velunt Notes");
    const QPointer<ChatStore> alive(this);
    if (m_session.signedIn()) {
        try {
            const VeluntChat answer = co_await m_api.createChat(title);
            const DemoChat created = DemoChat::fromApi(answer, {}, m_session.currentUserId());
            if (alive) {
                m_chats.append(created);
                m_chatsNotice = QString();
                notifyListeners();
            }
            co_return created;
        } catch (const std::exception &error) {
            if (!alive)
                co_return DemoChat {};
            m_chatsNotice
                = QStringLiteral("Created locally, backend unavailable: ") + errorText(error);
        }
    }
    DemoChat local;
    local.id = QStringLiteral("local-") + micros();
    local.title = title;
    local.isGroup = true;
    m_chats.append(local);
    notifyListeners();
    co_return local;
}

QCoro::Task<> ChatStore::markChatRead(QString chatId)
{
    if (!m_session.signedIn() || isLocal(chatId))
        co_return;
    const QPointer<ChatStore> alive(this);
    try {
        co_await m_api.markChatRead(chatId);
    } catch (const std::exception &) {
        co_return; // a missed read mark is retried by the next open or event
    }
    if (!alive)
        co_return;
    m_chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
    notifyListeners();
}

void ChatStore::startSendChatMessage(
    const QString &chatId, const QString &replyToId, const QString &text)
{
    const std::optional<DemoChat> chat = chatWithoutHistory(chatId);
    if (!chat)
        return;
    sendChatMessage(
        *chat, replyToId.isEmpty() ? std::nullopt : std::optional<QString>(replyToId), text);
}

void ChatStore::startForwardChatMessage(const QString &messageId, const QStringList &targetChatIds)
{
    std::optional<DemoMessage> source;
    for (const DemoChat &chat : m_chats.items()) {
        for (const DemoMessage &message : chat.messages) {
            if (message.id == messageId)
                source = message;
        }
    }
    if (!source)
        return;
    QList<DemoChat> targets;
    for (const QString &id : targetChatIds) {
        if (const std::optional<DemoChat> chat = chatWithoutHistory(id))
            targets.append(*chat);
    }
    forwardChatMessage(*source, targets);
}

void ChatStore::listenToChat(const QString &chatId)
{
    if (!m_session.signedIn() || isLocal(chatId))
        return;
    m_chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
    markChatRead(chatId);
    m_realtime.listenToChat(chatId);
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
    const bool open = isOpenChannelChat(chatId);
    const qint64 serverUnread
        = VeluntJson::truncate(event.value(QStringLiteral("unread_count")).toDouble(0));
    m_chats.update(_chatById(chatId), [&](DemoChat &chat) {
        if (preview.isString())
            chat.lastMessagePreview = preview.toString();
        chat.unreadCount = open ? 0 : serverUnread;
    });
    // Only a read mark that moves something is sent: the answer to one is a
    // summary of its own, which must not start another.
    if (open && serverUnread > 0)
        markChatRead(chatId);
    notifyListeners();
}

void ChatStore::_handleRoomEvent(const QJsonObject &event)
{
    const QString chatId = event.value(QStringLiteral("chat_id")).toString();
    if (!chatId.isEmpty())
        refreshChatMessages(chatId);
}
