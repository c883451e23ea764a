// Chat, notification and event-channel endpoints of VeluntApi.
#include "features/chats/chat_records.h"
#include "realtime/notification_records.h"
#include "services/json_decode.h"
#include "services/velunt_api.h"

#include <QUrl>

namespace {

// Every character but ASCII letters, digits and - _ . ! ~ * ' ( ) is encoded.
QString pathSegment(const QString &id)
{
    // A slash inside an id is encoded as well, so "a/b" becomes "a%2Fb" and stays a single path
    // segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, "!~*'()"));
}

// Only the id is encoded; tail is appended as it is and must bring its own slash. The id "a/b"
// with "/read" gives "/chats/a%2Fb/read".
QString chatPath(const QString &chatId, const char *tail)
{
    return QStringLiteral("/chats/") + pathSegment(chatId) + QLatin1String(tail);
}

} // namespace

QCoro::Task<QList<VeluntChat>> VeluntApi::listChats()
{
    co_return VeluntJson::decodeList<VeluntChat>(co_await getList(QStringLiteral("/chats")));
}

// The id is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<QList<VeluntMessage>> VeluntApi::listMessages(QString chatId)
{
    co_return VeluntJson::decodeList<VeluntMessage>(
        co_await getList(chatPath(chatId, "/messages")));
}

QCoro::Task<VeluntMessage> VeluntApi::sendMessage(
    QString chatId, QString text, std::optional<QString> replyToMessageId, QJsonArray richRanges)
{
    QJsonObject body;
    body.insert(QStringLiteral("plain_text"), text);
    // The text goes out twice, as plain text and as one paragraph block; line breaks do not split
    // it into several blocks.
    body.insert(QStringLiteral("blocks"),
        QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
            { QStringLiteral("text"), text } } });
    body.insert(QStringLiteral("rich_ranges"), richRanges);
    body.insert(QStringLiteral("attachments"), QJsonArray());
    // For a message that is no reply the field is left out, not sent as null.
    if (replyToMessageId)
        body.insert(QStringLiteral("reply_to_message_id"), *replyToMessageId);
    co_return VeluntMessage::fromJson(co_await postJson(chatPath(chatId, "/messages"), body));
}

QCoro::Task<QList<VeluntMessage>> VeluntApi::forwardMessage(
    QString messageId, QStringList targetChatIds)
{
    QJsonObject body;
    body.insert(QStringLiteral("message_id"), messageId);
    // One request covers all target chats; their ids travel in the JSON body and need no path
    // encoding.
    body.insert(QStringLiteral("target_chat_ids"), QJsonArray::fromStringList(targetChatIds));
    co_return VeluntJson::decodeList<VeluntMessage>(
        co_await postList(QStringLiteral("/chats/forward"), body));
}

QCoro::Task<VeluntChat> VeluntApi::createChat(QString title)
{
    QJsonObject body;
    body.insert(QStringLiteral("title"), title);
    // The chat is created as a group with nothing but its title: members and permissions are sent
    // empty.
    body.insert(QStringLiteral("kind"), QStringLiteral("group"));
    body.insert(QStringLiteral("member_ids"), QJsonArray());
    body.insert(QStringLiteral("permissions"), QJsonObject());
    co_return VeluntChat::fromJson(co_await postJson(QStringLiteral("/chats"), body));
}

QCoro::Task<> VeluntApi::markChatRead(QString chatId)
{
    co_await postJson(chatPath(chatId, "/read"), QJsonObject());
}

QCoro::Task<VeluntNotificationSummary> VeluntApi::notificationSummary()
{
    co_return VeluntNotificationSummary::fromJson(
        co_await getJson(QStringLiteral("/notifications/summary")));
}

QCoro::Task<QList<VeluntNotification>> VeluntApi::listNotifications()
{
    // Asks for at most 20 unread entries, so with 45 unread the list is shorter than the count;
    // the full number comes from notificationSummary.
    co_return VeluntJson::decodeList<VeluntNotification>(
        co_await getList(QStringLiteral("/notifications?unread_only=true&limit=20")));
}

QUrl VeluntApi::eventsWebSocketUri(const QString &key) const
{
    QUrl uri = m_baseUri;
    // The socket is encrypted exactly when the base address is: https gives wss, anything else ws.
    uri.setScheme(m_baseUri.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                               : QStringLiteral("ws"));
    // The key is already encoded, "user:42" as "user%3A42". StrictMode takes it as such, while
    // setPath's default mode would encode the percent sign again, to "%253A". The whole path is
    // replaced, so a path in the base address does not carry over.
    uri.setPath(QStringLiteral("/ws/events/") + pathSegment(key), QUrl::StrictMode);
    uri.setQuery(QString());
    uri.setFragment(QString());
    return uri;
}

QMap<QByteArray, QByteArray> VeluntApi::webSocketHeaders() const
{
    QMap<QByteArray, QByteArray> headers { { "user-agent", userAgent().toUtf8() },
        { "X-Velunt-Device-Id", m_deviceId.toUtf8() } };
    // Without a token the header is left out. EventChannel asks for the headers at each connect,
    // so one made after a refresh carries the new token.
    if (m_accessToken)
        headers.insert("authorization", "Bearer " + m_accessToken->toUtf8());
    return headers;
}
