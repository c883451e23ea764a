/*
 * Turns the service's JSON into records and those records into what the chat screens show. The
 * path has two steps: the fromJson functions check and read the fields, then the fromApi functions
 * map ids, authors and ranges for display. Ranges stay raw JSON through the first step and are
 * decoded in the second, one at a time. Rich ranges can also be written back to JSON for sending.
 * A few built-in sample chats stand at the end.
 */
#include "features/chats/chat_records.h"

#include "services/errors.h"
#include "services/json_decode.h"

using namespace VeluntJson;

VeluntChat VeluntChat::fromJson(const QJsonObject &json)
{
    checkText(json, QStringLiteral("last_message_at"));
    checkText(json, QStringLiteral("last_read_message_id"));
    VeluntChat chat;
    chat.id = requiredText(json, QStringLiteral("id"));
    // The member's own initial value is passed as the fallback, so the defaults are kept in one
    // place, the struct.
    chat.kind = text(json, QStringLiteral("kind"), chat.kind);
    chat.title = text(json, QStringLiteral("title"), chat.title);
    chat.unreadCount = integer(json, QStringLiteral("unread_count"));
    chat.lastMessagePreview = text(json, QStringLiteral("last_message_preview"));
    chat.muted = boolean(json, QStringLiteral("muted"));
    return chat;
}

VeluntMessage VeluntMessage::fromJson(const QJsonObject &json)
{
    checkList(json, QStringLiteral("blocks"));
    checkList(json, QStringLiteral("attachments"));
    VeluntMessage message;
    message.id = requiredText(json, QStringLiteral("id"));
    message.chatId = requiredText(json, QStringLiteral("chat_id"));
    message.senderId = requiredText(json, QStringLiteral("sender_id"));
    message.plainText = text(json, QStringLiteral("plain_text"));
    // Not decoded yet: a malformed range must not make the whole message fail here.
    message.richRanges = mapList(json.value(QStringLiteral("rich_ranges")));
    message.replyToMessageId = optionalText(json, QStringLiteral("reply_to_message_id"));
    message.forwardedFromMessageId
        = optionalText(json, QStringLiteral("forwarded_from_message_id"));
    return message;
}

DemoRichRange DemoRichRange::fromJson(const QJsonObject &json)
{
    DemoRichRange range;
    range.type = text(json, QStringLiteral("type"), range.type);
    range.start = integer(json, QStringLiteral("start"));
    range.end = integer(json, QStringLiteral("end"));
    range.fontFamily = optionalText(json, QStringLiteral("font_family"));
    range.weight = optionalText(json, QStringLiteral("weight"));
    return range;
}

QJsonObject DemoRichRange::toJson() const
{
    QJsonObject json { { QStringLiteral("type"), type }, { QStringLiteral("start"), start },
        { QStringLiteral("end"), end } };
    // The optional keys are left out when unset, so reading the result back gives nullopt again,
    // not an empty text.
    if (fontFamily)
        json.insert(QStringLiteral("font_family"), *fontFamily);
    if (weight)
        json.insert(QStringLiteral("weight"), *weight);
    return json;
}

DemoMessage DemoMessage::fromApi(
    const VeluntMessage &message, const std::optional<QString> &currentUserId)
{
    DemoMessage demo;
    demo.id = message.id;
    // The optional is tested before it is dereferenced. With user "u1", sender "u1" becomes "me"
    // and "u2" stays "u2".
    demo.author = currentUserId && message.senderId == *currentUserId ? QStringLiteral("me")
                                                                      : message.senderId;
    demo.text = message.plainText;
    demo.replyToId = message.replyToMessageId;
    demo.forwardedFromId = message.forwardedFromMessageId;
    demo.ranges.reserve(message.richRanges.size());
    for (const QJsonObject &range : message.richRanges) {
        // The try sits inside the loop so that the ranges after a bad one are still read. Errors
        // other than VeluntFormatError pass on to the caller.
        try {
            demo.ranges.append(DemoRichRange::fromJson(range));
        } catch (const VeluntFormatError &) {
            // A malformed range is dropped: that part of the text shows plain.
        }
    }
    return demo;
}

DemoChat DemoChat::fromApi(const VeluntChat &chat, const QList<VeluntMessage> &messages,
    const std::optional<QString> &currentUserId)
{
    DemoChat demo;
    demo.id = chat.id;
    demo.title = chat.title;
    // A chat that came without a kind carries the default "group" and so counts as a group.
    demo.isGroup = chat.kind != QLatin1String("direct");
    demo.unreadCount = chat.unreadCount;
    demo.lastMessagePreview = chat.lastMessagePreview;
    demo.messages.reserve(messages.size());
    // The order is kept as received, while DemoChat expects the oldest message first.
    for (const VeluntMessage &message : messages)
        demo.messages.append(DemoMessage::fromApi(message, currentUserId));
    return demo;
}

namespace {

// Takes UTF-8 because the sample texts contain Cyrillic.
DemoMessage sampleMessage(const char *id, const char *author, const char *text,
    std::optional<QString> replyToId = std::nullopt)
{
    DemoMessage message;
    message.id = QString::fromUtf8(id);
    message.author = QString::fromUtf8(author);
    message.text = QString::fromUtf8(text);
    message.replyToId = std::move(replyToId);
    return message;
}

} // namespace

// The ids lack the "local-" prefix, so isLocalId treats these chats and messages as server ones.
// The second message answers the first, which gives the screens a reply to show.
QList<DemoChat> DemoChat::samples()
{
    DemoChat rudo;
    rudo.id = QStringLiteral("c1");
    rudo.title = QStringLiteral("Rudo");
    rudo.isGroup = false;
    rudo.messages = {
        sampleMessage("m1", "rudo", "Привет! Я скинула книгу в облако."),
        sampleMessage("m2", "me", "Вижу. Сейчас открою в библиотеке.", QStringLiteral("m1")),
    };

    DemoChat core;
    core.id = QStringLiteral("c2");
    core.title = QStringLiteral("Velunt Core");
    core.isGroup = true;
    core.messages = { sampleMessage("m3", "team", "Новая сборка готовится к публикации.") };

    return { rudo, core };
}
