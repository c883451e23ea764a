// Chat operations of VeluntState. Chat work never stops for lack of a server:
// signed out, in a chat that exists only here, or when a call fails, the work
// completes locally under a "local-" id and the status line says what happened.
#include "app/velunt_state.h"
#include "features/chats/rich_text.h"
#include "services/errors.h"

#include <chrono>

namespace {

// The prefix alone decides whether an id may go to the server: "local-17", "local-message-17" and
// "local-forward-c1-17" are local, "c1" is not.
bool isLocal(const QString &id)
{
    return id.startsWith(QLatin1String("local-"));
}

// Wall-clock microseconds since the epoch as decimal text, used as the tail of ids made up here.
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

std::optional<QString> VeluntState::currentUserId() const
{
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// Returns the row of the chat and appends a placeholder group when none has this id, so the result
// can go straight into chats.update. With two chats listed, an unknown id yields row 2. The row
// holds until the list changes; look it up again after a co_await.
qsizetype VeluntState::_chatById(const QString &chatId)
{
    for (qsizetype row = 0; row < chats.size(); ++row) {
        if (chats.at(row).id == chatId)
            return row;
    }
    DemoChat placeholder;
    placeholder.id = chatId;
    placeholder.title = QStringLiteral("Chat");
    placeholder.isGroup = true;
    chats.append(placeholder);
    return chats.size() - 1;
}

// Unlike _chatById this adds nothing: an unknown id gives an invalid QVariant, which callers test
// with isValid().
QVariant VeluntState::chatById(const QString &chatId) const
{
    for (const DemoChat &chat : chats.items()) {
        if (chat.id == chatId)
            return QVariant::fromValue(chat);
    }
    return {};
}

// Gives the start methods a chat to hand to a coroutine without its messages. An unknown id gives
// nullopt and creates no placeholder.
std::optional<DemoChat> VeluntState::chatWithoutHistory(const QString &chatId) const
{
    for (const DemoChat &chat : chats.items()) {
        if (chat.id == chatId) {
            DemoChat copy = chat;
            copy.messages.clear(); // shares nothing, so appends stay cheap
            return copy;
        }
    }
    return std::nullopt;
}

qint64 VeluntState::chatUnreadCount() const
{
    qint64 sum = 0;
    // A negative count is taken as zero so that it cannot hide another chat's unread messages: 3,
    // -1 and 2 give 5.
    for (const DemoChat &chat : chats.items())
        sum += std::max<qint64>(chat.unreadCount, 0);
    return sum;
}

// Adds the message to the chat's own list and, when that chat is open, to the separate list behind
// the room. The row must be valid, as _chatById returns it.
void VeluntState::appendChatMessage(
    qsizetype row, const DemoMessage &message, const QString &preview)
{
    chats.update(row, [&](DemoChat &chat) {
        chat.messages.append(message);
        chat.unreadCount = 0;
        chat.lastMessagePreview = preview;
    });
    // Without this test a message for another chat would show up in the open room.
    if (chats.at(row).id == openChatId)
        openChatMessages.append(message);
}

void VeluntState::replaceChatMessages(qsizetype row, QList<DemoMessage> messages)
{
    // The room takes its list first because the update below moves messages away; in the other
    // order it would receive an emptied list.
    if (chats.at(row).id == openChatId)
        openChatMessages.replaceAll(messages);
    chats.update(row, [&](DemoChat &chat) {
        // Read before the move in the next statement, for the same reason. An empty history clears
        // the preview.
        chat.lastMessagePreview = messages.isEmpty() ? QString() : messages.last().text;
        chat.messages = std::move(messages);
    });
}

void VeluntState::syncOpenChatMessages()
{
    // Refills the room from the chat list; when openChatId matches no chat, the room becomes
    // empty.
    const QVariant chat = chatById(openChatId);
    openChatMessages.replaceAll(
        chat.isValid() ? chat.value<DemoChat>().messages : QList<DemoMessage>());
}

void VeluntState::openChat(const QString &chatId)
{
    // Must be set before the sync, which reads openChatId to choose the messages.
    openChatId = chatId;
    syncOpenChatMessages();
    notifyListeners();
}

// Builds the whole list aside and swaps it in at the end, so a failure in any request leaves the
// current chats as they were. A silent refresh skips the busy sign and keeps the old notice until
// it finishes.
QCoro::Task<> VeluntState::refreshChats(bool silent)
{
    if (!signedIn())
        co_return;
    if (!silent) {
        chatsBusy = true;
        chatsNotice = QString();
        notifyListeners();
    }
    // The state may be destroyed while a request runs. After each wait that is followed by member
    // access, this pointer must be tested first.
    const QPointer<VeluntState> alive(this);
    try {
        // Read once before the requests, so that "me" means the same user in every chat of this
        // refresh.
        const std::optional<QString> userId = currentUserId();
        QList<DemoChat> fresh;
        // One chat after the other; the list changes only when all arrived.
        const QList<VeluntChat> listed = co_await api->listChats();
        for (const VeluntChat &chat : listed) {
            const QList<VeluntMessage> messages = co_await api->listMessages(chat.id);
            fresh.append(DemoChat::fromApi(chat, messages, userId));
        }
        if (!alive)
            co_return;
        chats.replaceAll(std::move(fresh));
        // The room has its own list, so it must be refilled after the chats are replaced.
        syncOpenChatMessages();
        chatsNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        chatsNotice = QStringLiteral("Using local chat fallback: ") + errorText(error);
    }
    // Reached after success and after failure alike, so the busy sign does not stay on when a
    // request throws.
    chatsBusy = false;
    notifyListeners();
}

QCoro::Task<> VeluntState::refreshChatMessages(QString chatId)
{
    if (!signedIn() || isLocal(chatId))
        co_return;
    const QPointer<VeluntState> alive(this);
    try {
        const QList<VeluntMessage> received = co_await api->listMessages(chatId);
        if (!alive)
            co_return;
        QList<DemoMessage> messages;
        messages.reserve(received.size());
        for (const VeluntMessage &message : received)
            messages.append(DemoMessage::fromApi(message, currentUserId()));
        // Looked up after the wait, since rows may have moved meanwhile.
        const qsizetype row = _chatById(chatId);
        replaceChatMessages(row, std::move(messages));
        // The count drops to zero here at once; markChatRead then tells the server in a coroutine
        // of its own, which is not awaited.
        if (chatRealtimeChatId == chatId) {
            chats.update(row, [](DemoChat &chat) { chat.unreadCount = 0; });
            markChatRead(chatId);
        }
        chatsNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        chatsNotice = QStringLiteral("Chat refresh failed: ") + errorText(error);
    }
    notifyListeners();
}

// Tries the server first when there is one to ask. Signed out, in a local chat or after an error,
// control falls through to the local message at the end.
QCoro::Task<> VeluntState::sendChatMessage(
    DemoChat chat, std::optional<QString> replyToId, QString text)
{
    // Only the id is needed; holding the copy's messages would make the append
    // below copy the chat's whole history.
    chat.messages.clear();
    const QString trimmed = text.trimmed();
    // Trimming comes first, so the ranges returned refer to the trimmed text. Blank input becomes
    // "Voice message", so the message is not empty.
    const PreparedMessageText prepared
        = prepareMessageText(trimmed.isEmpty() ? QStringLiteral("Voice message") : trimmed);
    const QPointer<VeluntState> alive(this);
    if (signedIn() && !isLocal(chat.id)) {
        try {
            const VeluntMessage answer = co_await api->sendMessage(
                chat.id, prepared.text, replyToId, rangesJson(prepared.ranges));
            if (!alive)
                co_return;
            // Filed under the chat id in the answer, with the author worked out from the current
            // user.
            appendChatMessage(_chatById(answer.chatId),
                DemoMessage::fromApi(answer, currentUserId()), answer.plainText);
            chatsNotice = QString();
            notifyListeners();
            // Leaves here so that a stored message does not also get a local copy.
            co_return;
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            chatsNotice = QStringLiteral("Message kept locally: ") + errorText(error);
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

void VeluntState::_addLocalForward(const QString &chatId, const DemoMessage &message)
{
    DemoMessage copy;
    // The chat id keeps copies made in one loop apart: forwarding to c1 and c2 within the same
    // microsecond still gives two ids.
    copy.id = QStringLiteral("local-forward-") + chatId + QLatin1Char('-') + micros();
    copy.author = QStringLiteral("me");
    copy.text = message.text;
    copy.replyToId = message.id;
    copy.forwardedFromId = message.id;
    copy.ranges = message.ranges;
    appendChatMessage(_chatById(chatId), copy, message.text);
}

QCoro::Task<> VeluntState::forwardChatMessage(DemoMessage message, QList<DemoChat> targets)
{
    if (targets.isEmpty())
        co_return;
    for (DemoChat &target : targets)
        target.messages.clear(); // see sendChatMessage
    QStringList serverTargets;
    // Local chats are unknown to the server and are left out of the call: targets c1 and local-5
    // send just c1.
    for (const DemoChat &target : targets) {
        if (!isLocal(target.id))
            serverTargets.append(target.id);
    }
    const QPointer<VeluntState> alive(this);
    // The source must be on the server too, because the request names it by id alone.
    if (signedIn() && !serverTargets.isEmpty() && !isLocal(message.id)) {
        try {
            const QList<VeluntMessage> copies
                = co_await api->forwardMessage(message.id, serverTargets);
            if (!alive)
                co_return;
            for (const VeluntMessage &copy : copies)
                appendChatMessage(_chatById(copy.chatId),
                    DemoMessage::fromApi(copy, currentUserId()), copy.plainText);
            // Runs after the server call succeeded. Were it done before, a failed call would give
            // the local targets a second copy in the loop below.
            for (const DemoChat &target : targets) {
                if (isLocal(target.id))
                    _addLocalForward(target.id, message);
            }
            chatsNotice = QString();
            notifyListeners();
            co_return;
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            chatsNotice
                = QStringLiteral("Forwarded locally, backend unavailable: ") + errorText(error);
        }
    }
    // No server copy was made, so every target gets a local one, server chats included.
    for (const DemoChat &target : targets)
        _addLocalForward(target.id, message);
    notifyListeners();
}

QCoro::Task<DemoChat> VeluntState::createChat()
{
    const QString title = QStringLiteral("Velunt Notes");
    const QPointer<VeluntState> alive(this);
    if (signedIn()) {
        try {
            const VeluntChat answer = co_await api->createChat(title);
            const DemoChat created = DemoChat::fromApi(answer, {}, currentUserId());
            // The new chat is returned even when the state is gone; only the list and the notice
            // need it alive.
            if (alive) {
                chats.append(created);
                chatsNotice = QString();
                notifyListeners();
            }
            co_return created;
        } catch (const std::exception &error) {
            // The caller gets a chat with an empty id here, since there is no list left to add a
            // local one to.
            if (!alive)
                co_return DemoChat {};
            chatsNotice
                = QStringLiteral("Created locally, backend unavailable: ") + errorText(error);
        }
    }
    DemoChat local;
    local.id = QStringLiteral("local-") + micros();
    local.title = title;
    local.isGroup = true;
    chats.append(local);
    notifyListeners();
    co_return local;
}

QCoro::Task<> VeluntState::markChatRead(QString chatId)
{
    if (!signedIn() || isLocal(chatId))
        co_return;
    const QPointer<VeluntState> alive(this);
    try {
        co_await api->markChatRead(chatId);
    } catch (const std::exception &) {
        co_return; // a missed read mark is retried by the next open or event
    }
    if (!alive)
        co_return;
    // Zeroed only once the server accepted the mark; on an error the count stays as it was.
    chats.update(_chatById(chatId), [](DemoChat &chat) { chat.unreadCount = 0; });
    notifyListeners();
}

void VeluntState::startSendChatMessage(
    const QString &chatId, const QString &replyToId, const QString &text)
{
    const std::optional<DemoChat> chat = chatWithoutHistory(chatId);
    if (!chat)
        return;
    // Starts the coroutine without waiting for it. An empty replyToId means no reply and becomes
    // nullopt, so the request carries no empty id.
    sendChatMessage(
        *chat, replyToId.isEmpty() ? std::nullopt : std::optional<QString>(replyToId), text);
}

void VeluntState::startForwardChatMessage(
    const QString &messageId, const QStringList &targetChatIds)
{
    std::optional<DemoMessage> source;
    for (const DemoChat &chat : chats.items()) {
        for (const DemoMessage &message : chat.messages) {
            // The search goes on after a match, so the last message with this id is the one
            // forwarded.
            if (message.id == messageId)
                source = message;
        }
    }
    if (!source)
        return;
    QList<DemoChat> targets;
    for (const QString &id : targetChatIds) {
        // Unknown chat ids are skipped; if none are left, forwardChatMessage returns at once.
        if (const std::optional<DemoChat> chat = chatWithoutHistory(id))
            targets.append(*chat);
    }
    forwardChatMessage(*source, targets);
}
