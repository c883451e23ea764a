/*
 * Connects the HTTP routes for calls to one shared CallSessions object and tells chat members
 * about the results. A typical handler finds the call's chat, checks that the caller belongs to
 * it, lets CallSessions do the change, announces the returned JSON and replies with that same
 * JSON. Refusals are thrown as ApiError before anything is announced. The membership check belongs
 * here, because CallSessions itself does not ask whether a user is in the chat.
 */
#include "areas/calls/calls.h"
#include "areas/calls/calls_area.h"
#include "areas/chats/chats.h"
#include "areas/server_context.h"
#include "realtime/event_outbox.h"

#include <memory>

namespace {

using Method = ApiRouter::Method;
using Calls = std::shared_ptr<CallSessions>;

// Keeps "not sent" apart from false: a missing or null key gives nothing, and the caller picks the
// default. A value of another type, such as 1 or "true", is refused with a code naming the key,
// for example invalid_audio_muted.
std::optional<bool> optionalBool(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toBool();
}

CallSessions::MediaState mediaState(const QJsonObject &body)
{
    // Filled by position, so the order must follow the fields of MediaState.
    return { optionalBool(body, QStringLiteral("audio_muted")),
        optionalBool(body, QStringLiteral("video_enabled")),
        optionalBool(body, QStringLiteral("screen_sharing")) };
}

// The chat of the call in the path, when the caller is one of its members; an
// outsider cannot tell a call that exists from one that does not.
QString memberCallChat(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    // chatOf also knows recently ended calls, so their members get past this check and the session
    // method then decides what an ended call means. The call may also end between this lookup and
    // that method, which is why the latter looks it up again.
    const QString chatId = calls.chatOf(request.pathArgs.value(0));
    if (!context.chats.isMember(chatId, request.user().userId))
        throw ApiError(404, QStringLiteral("call_not_found"));
    return chatId;
}

// A session change reaches every member's user channel and the chat channel.
void announceSession(
    ServerContext &context, const QString &chatId, const QString &type, const QJsonObject &session)
{
    const QJsonObject event { { QStringLiteral("type"), type },
        { QStringLiteral("chat_id"), chatId }, { QStringLiteral("call"), session } };
    // Goes to the chat's current members, whether or not they take part in the call, and includes
    // the user who caused the change.
    for (const QString &memberId : context.chats.memberIds(chatId))
        context.events.announce(QStringLiteral("user:") + memberId, event);
    context.events.announce(QStringLiteral("chat:") + chatId, event);
}

QString updateType(const QJsonObject &session)
{
    // Leaving may or may not end the call, so the session's own flag picks the event. With two
    // people joined, the first to leave causes call.updated and the second call.ended.
    return session.value(QStringLiteral("active")).toBool() ? QStringLiteral("call.updated")
                                                            : QStringLiteral("call.ended");
}

// A signal for one participant goes to that participant's channel only; one
// for everybody to every other member and the chat channel.
void announceSignal(ServerContext &context, const QString &chatId, const QJsonObject &signal)
{
    const QJsonObject event { { QStringLiteral("type"), QStringLiteral("call.signal") },
        { QStringLiteral("chat_id"), chatId }, { QStringLiteral("signal"), signal } };
    // CallSessions::addSignal stores null when no target was given, so a string here means a
    // single receiver.
    const QJsonValue target = signal.value(QStringLiteral("target_user_id"));
    if (target.isString()) {
        context.events.announce(QStringLiteral("user:") + target.toString(), event);
        return;
    }
    const QString senderId = signal.value(QStringLiteral("sender_id")).toString();
    for (const QString &memberId : context.chats.memberIds(chatId)) {
        // The sender is skipped on the user channels only; the chat channel below carries the
        // signal to whoever listens there.
        if (memberId != senderId)
            context.events.announce(QStringLiteral("user:") + memberId, event);
    }
    context.events.announce(QStringLiteral("chat:") + chatId, event);
}

ApiReply iceConfig(const ApiRequest &)
{
    // Host candidates are enough between clients on one machine or network.
    return QJsonObject { { QStringLiteral("iceServers"), QJsonArray() } };
}

ApiReply activeCall(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = request.pathArgs.value(0);
    context.chats.requireMember(chatId, request.user().userId);
    // A chat without a live call gets an "idle" object with an empty id, not an error.
    return calls.activeFor(chatId);
}

ApiReply startCall(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = request.pathArgs.value(0);
    const QString userId = request.user().userId;
    context.chats.requireMember(chatId, userId);
    const QString kind = Body::optionalText(request.body, QStringLiteral("kind"))
                             .value_or(QStringLiteral("audio"));
    if (kind != QLatin1String("audio") && kind != QLatin1String("video"))
        throw ApiError(422, QStringLiteral("invalid_kind"));
    Body::optionalList(request.body, QStringLiteral("invite_user_ids"));
    // All of the chat's members are invited. A chat that already has a live call makes this throw
    // 409, so no second invitation goes out.
    const QJsonObject session = calls.start(
        chatId, userId, kind, context.chats.memberIds(chatId), mediaState(request.body));
    announceSession(context, chatId, QStringLiteral("call.invited"), session);
    return session;
}

ApiReply joinCall(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = memberCallChat(context, calls, request);
    // A member who is not yet on the participant list is added by join, so joining the chat after
    // the call began is no obstacle.
    const QJsonObject session
        = calls.join(request.pathArgs.value(0), request.user().userId, mediaState(request.body));
    announceSession(context, chatId, QStringLiteral("call.updated"), session);
    return session;
}

ApiReply leaveCall(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = memberCallChat(context, calls, request);
    const bool endForAll
        = optionalBool(request.body, QStringLiteral("end_for_all")).value_or(false);
    // Whether the caller may end the call for everybody is decided in leave, which knows the
    // owner.
    const QJsonObject session
        = calls.leave(request.pathArgs.value(0), request.user().userId, endForAll);
    announceSession(context, chatId, updateType(session), session);
    return session;
}

ApiReply updateState(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = memberCallChat(context, calls, request);
    // Switches missing from the body keep their present values, unlike in join, where they become
    // false.
    const QJsonObject session = calls.updateState(
        request.pathArgs.value(0), request.user().userId, mediaState(request.body));
    announceSession(context, chatId, QStringLiteral("call.updated"), session);
    return session;
}

ApiReply sendSignal(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    const QString chatId = memberCallChat(context, calls, request);
    // Flat like a message's blocks: every payload a client accepts is.
    const QJsonValue payload = request.body.value(QStringLiteral("payload"));
    // A missing payload is not an object either, so it ends here as well.
    if (!payload.isObject() || !isFlatObject(payload.toObject()))
        throw ApiError(422, QStringLiteral("invalid_payload"));
    // The length of signal_type, the size of the payload and the target are checked in addSignal,
    // which also requires the sender to have joined.
    const QJsonObject signal = calls.addSignal(request.pathArgs.value(0), request.user().userId,
        Body::requiredText(request.body, QStringLiteral("signal_type")), payload.toObject(),
        Body::optionalText(request.body, QStringLiteral("target_user_id")));
    announceSignal(context, chatId, signal);
    return signal;
}

int pageLimit(const ApiRequest &request)
{
    // No limit means a full page. A number above the maximum is lowered to it, while 0, a negative
    // number, text or a value too large for int is refused with 422.
    const QString text = request.queryValue(QStringLiteral("limit"));
    if (text.isEmpty())
        return CallSessions::maxSignalPage;
    bool ok = false;
    const int limit = text.toInt(&ok);
    if (!ok || limit < 1)
        throw ApiError(422, QStringLiteral("invalid_limit"));
    return std::min(limit, CallSessions::maxSignalPage);
}

ApiReply listSignals(ServerContext &context, CallSessions &calls, const ApiRequest &request)
{
    // Called for its check alone: an outsider or an unknown call gets 404 here.
    memberCallChat(context, calls, request);
    const QString afterId = request.queryValue(QStringLiteral("after_id"));
    // An empty after_id counts as none and starts from the oldest kept signal. For a call that has
    // ended but is still remembered the answer is an empty list.
    return calls.signalsFor(request.pathArgs.value(0), request.user().userId,
        afterId.isEmpty() ? std::nullopt : std::optional<QString>(afterId), pageLimit(request));
}

using CallHandler = ApiReply (*)(ServerContext &, CallSessions &, const ApiRequest &);

ApiRouter::Handler bound(ServerContext &context, const Calls &calls, CallHandler handler)
{
    // The copied shared pointer keeps the sessions alive as long as a handler holds it. The
    // context is captured by reference and must outlive the router's handlers.
    return [&context, calls, handler](
               const ApiRequest &request) { return handler(context, *calls, request); };
}

} // namespace

void addCallRoutes(ApiRouter &router, ServerContext &context)
{
    // The handlers must share this one object; with one each, a started call could not be joined.
    const Calls calls = std::make_shared<CallSessions>();
    router.add(Method::Get, QStringLiteral("/api/calls/ice"), Access::Authenticated, iceConfig);
    router.add(Method::Get, QStringLiteral("/api/calls/chats/{}/active"), Access::Authenticated,
        bound(context, calls, activeCall));
    router.add(Method::Post, QStringLiteral("/api/calls/chats/{}"), Access::Authenticated,
        bound(context, calls, startCall));
    router.add(Method::Post, QStringLiteral("/api/calls/{}/join"), Access::Authenticated,
        bound(context, calls, joinCall));
    router.add(Method::Post, QStringLiteral("/api/calls/{}/leave"), Access::Authenticated,
        bound(context, calls, leaveCall));
    router.add(Method::Patch, QStringLiteral("/api/calls/{}/state"), Access::Authenticated,
        bound(context, calls, updateState));
    router.add(Method::Post, QStringLiteral("/api/calls/{}/signal"), Access::Authenticated,
        bound(context, calls, sendSignal));
    router.add(Method::Get, QStringLiteral("/api/calls/{}/signals"), Access::Authenticated,
        bound(context, calls, listSignals));
}
