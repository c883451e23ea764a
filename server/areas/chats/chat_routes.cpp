/*
 * Answers the HTTP requests about chats: listing them, reading, sending and forwarding messages,
 * creating group chats and marking a chat read. A handler takes the caller from the request,
 * checks what it needs of membership, privacy and body, and throws ApiError at the first refusal,
 * before its first write. Reads go straight to Chats. Sending and forwarding build a MessageDraft
 * and pass it to deliverMessages, which stores and announces it, while createChat writes through
 * Chats in its own transaction. addChatRoutes ties the handlers to their paths.
 */
#include "areas/auth/users.h"
#include "areas/chats/chat_delivery.h"
#include "areas/chats/chats.h"
#include "areas/chats/chats_area.h"
#include "areas/chats/message_shapes.h"
#include "areas/files/cloud_files.h"
#include "areas/privacy/message_privacy.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"

#include <QJsonArray>

namespace {

using Method = ApiRouter::Method;

// The chat of the path, when the caller is one of its members.
QString memberChat(ServerContext &context, const ApiRequest &request)
{
    // The first path argument fills the {} of the route, so this helper fits only routes whose
    // first placeholder is the chat id.
    const QString chatId = request.pathArgs.value(0);
    context.chats.requireMember(chatId, request.user().userId);
    return chatId;
}

// A list of texts under the key; anything else is refused as "invalid_<key>".
QStringList textList(const QJsonObject &body, const QString &key)
{
    QStringList texts;
    for (const QJsonValue &value : Body::optionalList(body, key)) {
        // One wrong element refuses the whole list: a number among the target_chat_ids gives
        // "invalid_target_chat_ids".
        if (!value.isString())
            throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
        texts.append(value.toString());
    }
    return texts;
}

// Keeps a reply inside its chat. A message that does not exist and one from another chat get the
// same 422, so the answer does not reveal ids from elsewhere.
void checkReplyTarget(ServerContext &context, const QString &chatId, const QString &replyToId)
{
    const std::optional<QJsonObject> target = context.chats.message(replyToId);
    if (!target || target->value(QStringLiteral("chat_id")).toString() != chatId)
        throw ApiError(422, QStringLiteral("invalid_reply_to_message_id"));
}

// A message carries only its sender's own cloud files. An unknown id and
// another user's file get the same answer, so nobody learns which ids exist.
void checkAttachmentOwner(
    ServerContext &context, const QString &senderId, const QJsonArray &attachments)
{
    const CloudFiles files(context.database, context.options.dataDir);
    for (const QJsonValue &attachment : attachments) {
        if (!files.find(senderId, attachment.toObject().value(QStringLiteral("id")).toString()))
            throw ApiError(403, QStringLiteral("attachment_not_owned"));
    }
}

// Builds the draft from the body and throws at the first rule it breaks. The checks of the body
// itself come first; the lookups of attachments and reply target, which need the database, run
// only for a draft that passed them.
MessageDraft draftFromBody(
    ServerContext &context, const QString &chatId, const QString &senderId, const QJsonObject &body)
{
    MessageDraft draft;
    draft.plainText = Body::optionalText(body, QStringLiteral("plain_text")).value_or(QString());
    draft.blocks = Body::optionalList(body, QStringLiteral("blocks"));
    draft.richRanges = Body::optionalList(body, QStringLiteral("rich_ranges"));
    draft.attachments = Body::optionalList(body, QStringLiteral("attachments"));
    draft.replyToMessageId = Body::optionalText(body, QStringLiteral("reply_to_message_id"));
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two.
    if (draft.plainText.size() > Chats::maxTextLength)
        throw ApiError(422, QStringLiteral("message_too_long"));
    // This check returns the blocks to store, so its result must replace the draft's; the checks
    // after it only throw. checkSize comes last and therefore sees the replaced blocks.
    draft.blocks = MessageShapes::checkedBlocks(draft.blocks);
    MessageShapes::checkRichRanges(draft.richRanges, draft.plainText);
    MessageShapes::checkAttachments(draft.attachments);
    MessageShapes::checkSize(draft);
    // Blocks alone do not make a message: without attachments the plain text needs a character
    // that is not white space. The trimmed text is only tested; what gets stored keeps its outer
    // spaces.
    if (draft.plainText.trimmed().isEmpty() && draft.attachments.isEmpty())
        throw ApiError(422, QStringLiteral("empty_message"));
    checkAttachmentOwner(context, senderId, draft.attachments);
    if (draft.replyToMessageId)
        checkReplyTarget(context, chatId, *draft.replyToMessageId);
    return draft;
}

ApiReply listChats(ServerContext &context, const ApiRequest &request)
{
    return context.chats.listFor(request.user().userId);
}

// memberChat runs while the arguments are evaluated, so a stranger is refused before the message
// range is read. The reply is handed a function that makes one page at a time, not the finished
// list.
ApiReply listMessages(ServerContext &context, const ApiRequest &request)
{
    return ApiReply::fromPages(context.chats.messagePages(memberChat(context, request)));
}

ApiReply sendMessage(ServerContext &context, const ApiRequest &request)
{
    // Membership comes before the privacy check and the body, so a stranger gets the 404 whatever
    // the body holds. One message goes into deliverMessages and one record comes back, so first()
    // has an element to take.
    const QString chatId = memberChat(context, request);
    Privacy::refuseWhenMessageForbidden(context, chatId, request.user().userId);
    const MessageDraft draft = draftFromBody(context, chatId, request.user().userId, request.body);
    return deliverMessages(context, { { chatId, request.user().userId, draft } })
        .first()
        .toObject();
}

// The message to forward, when the caller is a member of its chat; an unknown
// message and one of a foreign chat get the same answer.
QJsonObject forwardSource(ServerContext &context, const ApiRequest &request)
{
    const QString messageId = Body::requiredText(request.body, QStringLiteral("message_id"));
    const std::optional<QJsonObject> source = context.chats.message(messageId);
    // The missing source is tested first; the || then keeps isMember from reading an empty
    // optional.
    if (!source
        || !context.chats.isMember(
            source->value(QStringLiteral("chat_id")).toString(), request.user().userId))
        throw ApiError(404, QStringLiteral("message_not_found"));
    return *source;
}

// The copy keeps its original's attachments: the files are the original
// sender's, whoever forwards them.
MessageDraft forwardedCopy(const QJsonObject &source)
{
    MessageDraft draft;
    draft.plainText = source.value(QStringLiteral("plain_text")).toString();
    draft.blocks = source.value(QStringLiteral("blocks")).toArray();
    draft.richRanges = source.value(QStringLiteral("rich_ranges")).toArray();
    draft.attachments = source.value(QStringLiteral("attachments")).toArray();
    // The link names the message at hand: forwarding a copy points to that copy, not to the first
    // original. The reply id stays unset, because the replied-to message belongs to the source's
    // chat.
    draft.forwardedFromMessageId = source.value(QStringLiteral("id")).toString();
    // Messages stored before their shapes were checked are not passed on.
    draft.blocks = MessageShapes::checkedBlocks(draft.blocks);
    MessageShapes::checkRichRanges(draft.richRanges, draft.plainText);
    MessageShapes::checkAttachments(draft.attachments);
    MessageShapes::checkSize(draft);
    return draft;
}

// Every target is checked before anything is stored, so a refusal creates no copy.
ApiReply forwardMessage(ServerContext &context, const ApiRequest &request)
{
    const QString userId = request.user().userId;
    const QJsonObject source = forwardSource(context, request);
    QStringList targets = textList(request.body, QStringLiteral("target_chat_ids"));
    // Each chat gets one copy however often it is named: "a", "b", "a" becomes "a", "b". The first
    // occurrences keep their order, which is also the order of the returned records.
    targets.removeDuplicates();
    QList<OutgoingMessage> copies;
    for (const QString &chatId : std::as_const(targets)) {
        if (!context.chats.isMember(chatId, userId))
            throw ApiError(403, QStringLiteral("not_a_member"));
        Privacy::refuseWhenMessageForbidden(context, chatId, userId);
        copies.append({ chatId, userId, forwardedCopy(source) });
    }
    // All copies go in one call and so share one transaction. With no targets the list is empty,
    // nothing is stored and the reply is an empty array.
    return deliverMessages(context, copies);
}

QString newChatTitle(const QJsonObject &body)
{
    // Trimming comes before both tests, so a title of spaces is refused, outer spaces do not count
    // towards the limit, and the trimmed form is what gets stored.
    const QString title = Body::requiredText(body, QStringLiteral("title")).trimmed();
    if (title.isEmpty() || title.size() > Chats::maxTitleLength)
        throw ApiError(422, QStringLiteral("invalid_title"));
    return title;
}

// The accounts named to join a new chat, each of whom lets the creator write
// to them; one who does not refuses the whole chat. Unknown ids are left out.
QList<UserRecord> newMembers(
    ServerContext &context, const QStringList &memberIds, const QString &creatorId)
{
    // Keeps the order and any repeats of the given ids; createChat leaves repeats to Chats::join.
    QList<UserRecord> members;
    for (const QString &memberId : memberIds) {
        const std::optional<UserRecord> member = context.users.findById(memberId);
        if (!member)
            continue;
        Privacy::refuseUnlessMayMessage(context, *member, creatorId);
        members.append(*member);
    }
    return members;
}

// Clients create group chats only; direct chats are the server's own
// (see starting_chats.h).
ApiReply createChat(ServerContext &context, const ApiRequest &request)
{
    const QString userId = request.user().userId;
    const QString title = newChatTitle(request.body);
    const QString kind = Body::optionalText(request.body, QStringLiteral("kind"))
                             .value_or(QStringLiteral("group"));
    if (kind != QLatin1String("group"))
        throw ApiError(422, QStringLiteral("invalid_kind"));
    const QStringList memberIds = textList(request.body, QStringLiteral("member_ids"));
    const QJsonValue permissions = request.body.value(QStringLiteral("permissions"));
    if (!permissions.isUndefined() && !permissions.isNull() && !permissions.isObject())
        throw ApiError(422, QStringLiteral("invalid_permissions"));

    // Must stay ahead of the transaction: a member who refuses the creator throws here, while no
    // chat exists yet.
    const QList<UserRecord> members = newMembers(context, memberIds, userId);

    // The chat and its memberships are committed together, so other readers do not find a chat
    // that still lacks its members.
    Transaction transaction(context.database);
    const QString chatId = context.chats.create(kind, title);
    context.chats.join(chatId, userId);
    // A repeated id, or the creator's own, reaches join again; its INSERT OR IGNORE skips the row
    // that is already there.
    for (const UserRecord &member : members)
        context.chats.join(chatId, member.id);
    transaction.commit();
    // The creator's view of the new chat: no messages yet, so the unread count is 0 and
    // last_message_at is null.
    return context.chats.summaryFor(chatId, userId);
}

ApiReply markRead(ServerContext &context, const ApiRequest &request)
{
    // The membership check runs before any write. The reply is the same whether or not the mark
    // moved; what changed reaches the user through the announcements.
    markChatRead(context, memberChat(context, request), request.user().userId);
    return QJsonObject { { QStringLiteral("ok"), true } };
}

} // namespace

// Every route asks for an authenticated caller, which the handlers rely on when they read
// request.user() without a test.
void addChatRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/chats"), Access::Authenticated,
        withContext(context, listChats));
    router.add(Method::Post, QStringLiteral("/api/chats"), Access::Authenticated,
        withContext(context, createChat));
    router.add(Method::Post, QStringLiteral("/api/chats/forward"), Access::Authenticated,
        withContext(context, forwardMessage));
    router.add(Method::Get, QStringLiteral("/api/chats/{}/messages"), Access::Authenticated,
        withContext(context, listMessages));
    router.add(Method::Post, QStringLiteral("/api/chats/{}/messages"), Access::Authenticated,
        withContext(context, sendMessage));
    router.add(Method::Post, QStringLiteral("/api/chats/{}/read"), Access::Authenticated,
        withContext(context, markRead));
}
