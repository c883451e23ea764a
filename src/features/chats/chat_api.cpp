// The chat endpoints.
#include "features/chats/chat_api.h"

#include "services/errors.h"
#include "services/json_decode.h"
#include "services/off_thread.h"

namespace {

QString chatPath(const QString &chatId, const char *tail)
{
    return QStringLiteral("/chats/") + VeluntApi::pathSegment(chatId) + QLatin1String(tail);
}

} // namespace

QCoro::Task<QList<VeluntChat>> ChatApi::listChats()
{
    QList<VeluntChat> chats
        = VeluntJson::decodeList<VeluntChat>(co_await m_api.getList(QStringLiteral("/chats")));
    // A chat whose id cannot stand in a path ("", ".", "..") can be named in no
    // request. It is left out here: the chat refresh loads every listed chat's
    // messages all or nothing, so keeping it would cost the whole list.
    chats.removeIf([](const VeluntChat &chat) { return !VeluntApi::isPathSegment(chat.id); });
    co_return chats;
}

QCoro::Task<QList<VeluntMessage>> ChatApi::listMessages(QString chatId)
{
    QJsonArray answer = co_await m_api.getList(chatPath(chatId, "/messages"));
    // Decoded on the thread pool, which also frees the answer: a long chat's
    // list costs the UI thread nothing.
    auto decode = [answer = std::move(answer)]() mutable {
        const QJsonArray list = std::move(answer);
        // One malformed message is skipped, not allowed to empty the whole chat.
        QList<VeluntMessage> messages;
        messages.reserve(list.size());
        for (const QJsonValue &element : list) {
            if (!element.isObject())
                continue;
            try {
                messages.append(VeluntMessage::fromJson(element.toObject()));
            } catch (const VeluntFormatError &) { }
        }
        return messages;
    };
    co_return co_await offThread(std::move(decode));
}

QCoro::Task<VeluntMessage> ChatApi::sendMessage(
    QString chatId, QString text, std::optional<QString> replyToMessageId, QJsonArray richRanges)
{
    QJsonObject body;
    body.insert(QStringLiteral("plain_text"), text);
    body.insert(QStringLiteral("blocks"),
        QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
            { QStringLiteral("text"), text } } });
    body.insert(QStringLiteral("rich_ranges"), richRanges);
    body.insert(QStringLiteral("attachments"), QJsonArray());
    if (replyToMessageId)
        body.insert(QStringLiteral("reply_to_message_id"), *replyToMessageId);
    co_return VeluntMessage::fromJson(co_await m_api.postJson(chatPath(chatId, "/messages"), body));
}

QCoro::Task<QList<VeluntMessage>> ChatApi::forwardMessage(
    QString messageId, QStringList targetChatIds)
{
    QJsonObject body;
    body.insert(QStringLiteral("message_id"), messageId);
    body.insert(QStringLiteral("target_chat_ids"), QJsonArray::fromStringList(targetChatIds));
    co_return VeluntJson::decodeList<VeluntMessage>(
        co_await m_api.postList(QStringLiteral("/chats/forward"), body));
}

QCoro::Task<VeluntChat> ChatApi::createChat(QString title)
{
    QJsonObject body;
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("kind"), QStringLiteral("group"));
    body.insert(QStringLiteral("member_ids"), QJsonArray());
    body.insert(QStringLiteral("permissions"), QJsonObject());
    co_return VeluntChat::fromJson(co_await m_api.postJson(QStringLiteral("/chats"), body));
}

QCoro::Task<> ChatApi::markChatRead(QString chatId)
{
    co_await m_api.postJson(chatPath(chatId, "/read"), QJsonObject());
}
