// Sending: new messages, the outbox of unsent ones, forwards and new chats.
#include "features/chats/chat_store.h"

#include "features/chats/rich_text.h"
#include "services/errors.h"

#include <chrono>

namespace {

// The system clock's microseconds since its epoch, as decimal text. The local ids below end with
// it, which keeps ids made at different moments apart.
QString micros()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return QString::number(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Keeps the order of the ranges; an empty list gives an empty array.
QJsonArray rangesJson(const QList<DemoRichRange> &ranges)
{
    QJsonArray json;
    for (const DemoRichRange &range : ranges)
        json.append(range.toJson());
    return json;
}

// The server looked at the message and will not take it, or the message
// cannot be sent as it is (or its answer could not be read, so sending it
// again might store it twice): sending it again unchanged cannot help.
// Timeouts and rate limits pass; so do expired sessions, which end the
// session rather than the message.
std::optional<QString> refusalOf(const std::exception &error)
{
    // Tested first because an unreadable answer counts as a refusal whatever its status; the text
    // shown is then errorText's.
    if (dynamic_cast<const VeluntFormatError *>(&error))
        return errorText(error);
    const auto *answer = dynamic_cast<const VeluntApiException *>(&error);
    // Other errors, and statuses outside 400 to 499 such as 503, say nothing about the message
    // itself: no refusal is returned and deliver leaves the message waiting.
    if (!answer || answer->statusCode < 400 || answer->statusCode > 499)
        return std::nullopt;
    if (answer->statusCode == 401 || answer->statusCode == 408 || answer->statusCode == 429)
        return std::nullopt;
    // The server's own words are preferred. A detail that is not a string, or is empty, falls back
    // to errorText, so a refusal is not stored as an empty reason on account of a missing detail;
    // an empty one would read as still waiting.
    const QString detail = answer->detail.isString() ? answer->detail.toString() : QString();
    return detail.isEmpty() ? errorText(error) : detail;
}

} // namespace

ChatOutbox &ChatStore::userOutbox()
{
    // Asked on each access, so the outbox follows the session's user without a separate step at
    // sign-in. Signed out, the id is empty and so is the outbox.
    m_outbox.useFor(m_session.currentUserId().value_or(QString()));
    return m_outbox;
}

// Takes its arguments by value: the coroutine suspends while the message is delivered, and
// references to a caller's strings could be gone by then.
QCoro::Task<> ChatStore::sendChatMessage(
    DemoChat chat, std::optional<QString> replyToId, QString text)
{
    // Only the id is needed; holding the copy's messages would make the append
    // below copy the chat's whole history.
    chat.messages.clear();
    const QString trimmed = text.trimmed();
    // Text of nothing but white space is sent as "Voice message"; "  hi " is prepared as "hi". Use
    // the prepared text and ranges together, since the offsets count within that text.
    const PreparedMessageText prepared
        = prepareMessageText(trimmed.isEmpty() ? QStringLiteral("Voice message") : trimmed);
    if (!m_session.signedIn() || isLocalId(chat.id)) {
        // Nowhere to send it: the message lives here, as the chat does.
        DemoMessage local;
        local.id = QStringLiteral("local-message-") + micros();
        local.author = QStringLiteral("me");
        local.text = prepared.text;
        local.replyToId = replyToId;
        local.ranges = prepared.ranges;
        // Delivery stays at its default, Stored, so the message is not shown as unsent and becomes
        // the chat's preview. It does not enter the outbox, so no later run tries to send it.
        appendChatMessage(_chatById(chat.id), local);
        notifyListeners();
        co_return;
    }
    // Kept before it is sent, so that nothing the user wrote is lost if the
    // send fails or the client stops on the way.
    UnsentMessage unsent;
    unsent.localId = QStringLiteral("local-message-") + micros();
    unsent.chatId = chat.id;
    unsent.text = prepared.text;
    unsent.ranges = prepared.ranges;
    unsent.replyToId = replyToId;
    userOutbox().add(unsent);
    DemoMessage shown = unsent.toMessage();
    // toMessage marks the message as not sent; this shows it as on its way from its first
    // appearance in the room.
    shown.delivery = DemoMessage::Delivery::Sending;
    appendChatMessage(_chatById(chat.id), shown);
    notifyListeners();
    co_await deliver(unsent);
}

// Resolved when the message is sent, not when it is written, so the target may have gained a
// server id in between. If "local-message-5" was stored as "m9", a reply to it goes out with "m9".
std::optional<QString> ChatStore::serverReplyTarget(const std::optional<QString> &replyToId) const
{
    if (!replyToId || !isLocalId(*replyToId))
        return replyToId;
    // An answer to a message that has been sent meanwhile answers its stored
    // copy; one that is still unsent (or never leaves) goes without a target.
    const auto sent = m_sentAs.constFind(*replyToId);
    return sent != m_sentAs.cend() ? std::optional(*sent) : std::nullopt;
}

// Sends one outbox message and puts the outcome in the outbox, the chat and the notice. The result
// tells sendOutbox whether to go on: false means that the message still waits and the run should
// stop.
QCoro::Task<bool> ChatStore::deliver(UnsentMessage message)
{
    // A retry, an outbox run and a first send can all reach the same message. Nothing suspends
    // between this test and the insert, so two of them cannot both send it.
    if (m_delivering.contains(message.localId))
        co_return true; // already on its way
    m_delivering.insert(message.localId);
    setDelivery(message.chatId, message.localId, DemoMessage::Delivery::Sending);
    try {
        const VeluntMessage answer = co_await whileAlive(this,
            m_api.sendMessage(message.chatId, message.text, serverReplyTarget(message.replyToId),
                rangesJson(message.ranges)));
        // The message leaves the outbox and the chat before its stored copy is appended, so it is
        // not shown twice. The append also counts the answer, which makes a history fetched
        // meanwhile be asked for again.
        m_delivering.remove(message.localId);
        userOutbox().remove(message.localId);
        m_sentAs.insert(message.localId, answer.id);
        removeMessage(message.chatId, message.localId);
        appendFromServer(answer);
        m_chatsNotice = QString();
        notifyListeners();
        co_return true;
    } catch (const std::exception &error) {
        // Cleared on failure too: while the id is in this set, unsentOf shows the message as
        // sending, and further attempts and discards are turned away.
        m_delivering.remove(message.localId);
        if (const std::optional<QString> refusal = refusalOf(error)) {
            userOutbox().setRefusal(message.localId, *refusal);
            setDelivery(message.chatId, message.localId, DemoMessage::Delivery::Refused, *refusal);
            m_chatsNotice = QStringLiteral("Message not sent: ") + *refusal;
            notifyListeners();
            co_return true; // the server answered; the next ones may go
        }
        // The outbox entry stays without a refusal, which is what makes the next sendOutbox pick
        // it up.
        setDelivery(message.chatId, message.localId, DemoMessage::Delivery::Waiting);
        m_chatsNotice = QStringLiteral("Message kept locally: ") + errorText(error);
        notifyListeners();
        co_return false;
    }
}

QCoro::Task<> ChatStore::sendOutbox()
{
    // One run at a time: a reconnect and a list refresh can both ask for one while an earlier run
    // is suspended in deliver.
    if (m_sendingOutbox || !m_session.signedIn())
        co_return;
    m_sendingOutbox = true;
    // Oldest first, each once; one the server refused waits for the user.
    const QList<UnsentMessage> waiting = userOutbox().messages();
    // Walks a copy, because deliver changes the outbox. Messages written during the run are not in
    // the copy, but sendChatMessage delivers those itself. The lookup in the current outbox skips
    // messages sent or discarded since the copy was made.
    for (const UnsentMessage &message : waiting) {
        if (!message.refusal.isEmpty() || !userOutbox().find(message.localId))
            continue;
        if (!co_await deliver(message))
            break;
    }
    m_sendingOutbox = false;
}

void ChatStore::retryUnsent(const QString &localId)
{
    std::optional<UnsentMessage> message = userOutbox().find(localId);
    if (!message)
        return;
    // The refusal is cleared in this copy and in the stored entry, so if this attempt fails for a
    // passing reason, later outbox runs include the message again.
    message->refusal.clear();
    userOutbox().setRefusal(localId, {});
    deliver(*message);
}

void ChatStore::discardUnsent(const QString &localId)
{
    const std::optional<UnsentMessage> message = userOutbox().find(localId);
    // A message on its way cannot be discarded: the server may already be storing it, and its
    // answer would bring it back.
    if (!message || m_delivering.contains(localId))
        return;
    userOutbox().remove(localId);
    removeMessage(message->chatId, localId);
    notifyListeners();
}

namespace {

// Searched from the end, where unsent messages usually are, so a long history is rarely walked.
// Gives -1 when the id is not there.
qsizetype lastRowOf(const QList<DemoMessage> &messages, const QString &messageId)
{
    for (qsizetype row = messages.size() - 1; row >= 0; --row) {
        if (messages.at(row).id == messageId)
            return row;
    }
    return -1;
}

} // namespace

// Finds one message and lets keep change it in place; when keep returns false the message is
// removed. An id that is not in the chat changes no message.
void ChatStore::editMessage(
    const QString &chatId, const QString &messageId, const std::function<bool(DemoMessage &)> &keep)
{
    const bool open = chatId == m_openChatId;
    m_chats.update(_chatById(chatId), [&](DemoChat &chat) {
        if (!open) {
            const qsizetype row = lastRowOf(chat.messages, messageId);
            if (row >= 0 && !keep(chat.messages[row]))
                chat.messages.removeAt(row);
            return;
        }
        // The room and the chat share one list: edit it through the room so
        // its rows change, without copying the history.
        chat.messages = {};
        const qsizetype row = lastRowOf(m_openChatMessages.items(), messageId);
        if (row >= 0) {
            DemoMessage message = m_openChatMessages.at(row);
            if (keep(message))
                m_openChatMessages.replace(row, std::move(message));
            else
                m_openChatMessages.removeAt(row);
        }
        // Handed back even when no row matched, since the chat's own list was emptied above.
        chat.messages = m_openChatMessages.items();
    });
}

void ChatStore::removeMessage(const QString &chatId, const QString &messageId)
{
    editMessage(chatId, messageId, [](DemoMessage &) { return false; });
}

void ChatStore::setDelivery(const QString &chatId, const QString &messageId,
    DemoMessage::Delivery delivery, const QString &error)
{
    editMessage(chatId, messageId, [&](DemoMessage &message) {
        message.delivery = delivery;
        message.sendError = error;
        return true;
    });
}

void ChatStore::_addLocalForward(const QString &chatId, const DemoMessage &message)
{
    DemoMessage copy;
    // The chat id is part of the id because one forward adds copies to several chats in a loop,
    // perhaps within the same microsecond.
    copy.id = QStringLiteral("local-forward-") + chatId + QLatin1Char('-') + micros();
    copy.author = QStringLiteral("me");
    copy.text = message.text;
    copy.replyToId = message.id;
    copy.forwardedFromId = message.id;
    copy.ranges = message.ranges;
    appendChatMessage(_chatById(chatId), copy);
}

QCoro::Task<> ChatStore::forwardChatMessage(DemoMessage message, QList<DemoChat> targets)
{
    if (targets.isEmpty())
        co_return;
    for (DemoChat &target : targets)
        target.messages.clear(); // see sendChatMessage
    QStringList serverTargets;
    for (const DemoChat &target : targets) {
        if (!isLocalId(target.id))
            serverTargets.append(target.id);
    }
    // The server cannot forward a message it does not have, so a local source is copied locally to
    // all targets.
    if (m_session.signedIn() && !serverTargets.isEmpty() && !isLocalId(message.id)) {
        try {
            const QList<VeluntMessage> copies
                = co_await whileAlive(this, m_api.forwardMessage(message.id, serverTargets));
            for (const VeluntMessage &copy : copies)
                appendFromServer(copy);
            // Local targets wait for the server's answer. With targets "c1" and "local-7", success
            // gives "c1" the server's copy and "local-7" a local one; failure leaves both to the
            // loop at the end, so neither gets two.
            for (const DemoChat &target : targets) {
                if (isLocalId(target.id))
                    _addLocalForward(target.id, message);
            }
            m_chatsNotice = QString();
            notifyListeners();
            co_return;
        } catch (const std::exception &error) {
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
    if (m_session.signedIn()) {
        try {
            const VeluntChat answer = co_await whileAlive(this, m_api.createChat(title));
            const DemoChat created = DemoChat::fromApi(answer, {}, m_session.currentUserId());
            m_chats.append(created);
            m_chatsNotice = QString();
            notifyListeners();
            co_return created;
        } catch (const std::exception &error) {
            m_chatsNotice
                = QStringLiteral("Created locally, backend unavailable: ") + errorText(error);
        }
    }
    DemoChat local;
    // The "local-" prefix is what isLocalId tests, so messages written in this chat later stay in
    // the client even when the user is signed in.
    local.id = QStringLiteral("local-") + micros();
    local.title = title;
    local.isGroup = true;
    m_chats.append(local);
    notifyListeners();
    co_return local;
}

void ChatStore::startSendChatMessage(
    const QString &chatId, const QString &replyToId, const QString &text)
{
    // An unknown id ends here, whereas _chatById would add a placeholder chat for it.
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
        // Unknown targets are dropped; if none is left, forwardChatMessage returns without doing
        // anything.
        if (const std::optional<DemoChat> chat = chatWithoutHistory(id))
            targets.append(*chat);
    }
    forwardChatMessage(*source, targets);
}
