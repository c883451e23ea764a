/*
 * Holds calls in memory, from ringing through active to ended, together with their participants
 * and recent signals. A live call sits in m_calls, with m_liveCallByChat pointing to it from its
 * chat; once ended, only its id and chat remain, and only for a limited number of calls. The
 * public methods lock m_mutex for their work on this state, and the private helpers expect it to
 * be held already. Results leave as JSON copies, so no reference to a call outlives the lock.
 */
#include "areas/calls/calls.h"

#include "engine/http_util.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUuid>

namespace {

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QString CallSessions::chatOf(const QString &callId) const
{
    // Live calls come first, then the remembered ended ones. A call that ended long enough ago to
    // be pushed out of that memory is reported like one that never existed.
    QMutexLocker lock(&m_mutex);
    const auto live = m_calls.constFind(callId);
    if (live != m_calls.cend())
        return live->chatId;
    const auto ended = m_endedCallChats.constFind(callId);
    if (ended != m_endedCallChats.cend())
        return *ended;
    throw ApiError(404, QStringLiteral("call_not_found"));
}

QJsonObject CallSessions::activeFor(const QString &chatId) const
{
    QMutexLocker lock(&m_mutex);
    // value gives an empty string for a chat without a live call. A non-empty id is sure to be in
    // m_calls, because start and forget change both maps under one lock.
    const QString callId = m_liveCallByChat.value(chatId);
    if (!callId.isEmpty())
        return toJson(m_calls.value(callId));
    return { { QStringLiteral("id"), QString() }, { QStringLiteral("chat_id"), chatId },
        { QStringLiteral("active"), false }, { QStringLiteral("status"), QStringLiteral("idle") },
        { QStringLiteral("participants"), QJsonArray() } };
}

QJsonObject CallSessions::start(const QString &chatId, const QString &ownerId, const QString &kind,
    const QStringList &memberIds, const MediaState &media)
{
    // Held from the check to the inserts, so of two simultaneous starts in a chat one gets the
    // 409.
    QMutexLocker lock(&m_mutex);
    if (m_liveCallByChat.contains(chatId))
        throw ApiError(409, QStringLiteral("call_already_active"));
    Call call { newId(), chatId, ownerId, kind, QStringLiteral("ringing"), now(), {}, {}, {} };
    // The owner counts as joined from the moment of creation, with screen sharing off whatever the
    // request says.
    call.participants.append({ ownerId, QStringLiteral("owner"), QStringLiteral("joined"),
        media.audioMuted.value_or(false), media.videoEnabled.value_or(false), false, call.createdAt,
        {} });
    for (const QString &memberId : memberIds) {
        // The owner is already on the list and must not appear a second time as a mere invitee.
        if (memberId != ownerId)
            call.participants.append({ memberId, QStringLiteral("member"),
                QStringLiteral("invited"), false, false, false, {}, {} });
    }
    m_liveCallByChat.insert(chatId, call.id);
    m_calls.insert(call.id, call);
    return toJson(call);
}

QJsonObject CallSessions::join(
    const QString &callId, const QString &userId, const MediaState &media)
{
    QMutexLocker lock(&m_mutex);
    Call &call = liveCall(callId);
    Participant &me = participant(call, userId);
    me.state = QStringLiteral("joined");
    // Joining sets the switches afresh: what was not sent becomes false, even for someone who left
    // and comes back. joinedAt then holds the latest join and the old leftAt is cleared.
    me.audioMuted = media.audioMuted.value_or(false);
    me.videoEnabled = media.videoEnabled.value_or(false);
    me.screenSharing = false;
    me.joinedAt = now();
    me.leftAt.clear();
    call.status = QStringLiteral("active");
    return toJson(call);
}

QJsonObject CallSessions::leave(const QString &callId, const QString &userId, bool endForAll)
{
    QMutexLocker lock(&m_mutex);
    Call &call = liveCall(callId);
    // Checked before anything changes, so a refused request leaves the participant's state as it
    // was.
    if (endForAll && call.ownerId != userId)
        throw ApiError(403, QStringLiteral("not_call_owner"));
    // Does not require having joined, so an invited member can decline by leaving.
    Participant &me = participant(call, userId);
    me.state = QStringLiteral("left");
    me.leftAt = now();
    // Counted after the caller was marked as left, so it tells whether somebody else is still in.
    // An owner who leaves while the others are merely invited therefore ends the call, while with
    // one other person joined it goes on.
    const bool anyoneJoined = std::any_of(call.participants.cbegin(), call.participants.cend(),
        [](const Participant &other) { return other.state == QLatin1String("joined"); });
    if (!endForAll && anyoneJoined)
        return toJson(call);
    end(call);
    // Taken before forget, which removes the call and leaves the reference dangling.
    const QJsonObject ended = toJson(call);
    forget(call);
    return ended;
}

QJsonObject CallSessions::updateState(
    const QString &callId, const QString &userId, const MediaState &media)
{
    QMutexLocker lock(&m_mutex);
    Call &call = liveCall(callId);
    Participant &me = joinedParticipant(call, userId);
    // Falls back to the current value, so a request with only video_enabled changes only that.
    me.audioMuted = media.audioMuted.value_or(me.audioMuted);
    me.videoEnabled = media.videoEnabled.value_or(me.videoEnabled);
    me.screenSharing = media.screenSharing.value_or(me.screenSharing);
    return toJson(call);
}

QJsonObject CallSessions::addSignal(const QString &callId, const QString &senderId,
    const QString &signalType, const QJsonObject &payload,
    const std::optional<QString> &targetUserId)
{
    // These checks need nothing but the arguments and run before the lock is taken. The type must
    // hold more than white space, and its length is measured untrimmed; the payload is measured as
    // compact JSON in bytes.
    if (signalType.trimmed().isEmpty() || signalType.size() > maxSignalTypeLength)
        throw ApiError(422, QStringLiteral("invalid_signal_type"));
    if (QJsonDocument(payload).toJson(QJsonDocument::Compact).size() > maxPayloadBytes)
        throw ApiError(413, QStringLiteral("signal_too_large"));
    QMutexLocker lock(&m_mutex);
    Call &call = liveCall(callId);
    // The result is not needed; the call throws 403 unless the sender has joined.
    joinedParticipant(call, senderId);
    // An empty target means everybody, like none at all. A named one must be on the participant
    // list but need not have joined yet.
    if (targetUserId && !targetUserId->isEmpty()) {
        const bool known = std::any_of(call.participants.cbegin(), call.participants.cend(),
            [&](const Participant &other) { return other.userId == *targetUserId; });
        if (!known)
            throw ApiError(422, QStringLiteral("invalid_target_user_id"));
    }
    const QJsonObject record { { QStringLiteral("id"), newId() },
        { QStringLiteral("call_id"), call.id }, { QStringLiteral("sender_id"), senderId },
        { QStringLiteral("signal_type"), signalType }, { QStringLiteral("payload"), payload },
        { QStringLiteral("target_user_id"), textOrNull(targetUserId.value_or(QString())) },
        { QStringLiteral("created_at"), now() } };
    call.signalRecords.append(record);
    // Drops the oldest signals, so a long call's memory stays bounded and a slow reader may miss
    // some.
    while (call.signalRecords.size() > keptSignals)
        call.signalRecords.removeFirst();
    return record;
}

QJsonArray CallSessions::signalsFor(const QString &callId, const QString &userId,
    const std::optional<QString> &afterId, int limit) const
{
    QMutexLocker lock(&m_mutex);
    const auto live = m_calls.constFind(callId);
    if (live == m_calls.cend()) {
        // A client still polling after the end gets an empty page, not an error.
        if (m_endedCallChats.contains(callId))
            return {};
        throw ApiError(404, QStringLiteral("call_not_found"));
    }
    const QList<QJsonObject> &records = live->signalRecords;
    // Moves just past the signal with afterId: with signals a, b, c and afterId b it becomes 2,
    // leaving c. An id that is unknown or already dropped leaves it at 0, so the reader gets
    // everything still kept.
    qsizetype first = 0;
    if (afterId) {
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records[i].value(QStringLiteral("id")).toString() == *afterId)
                first = i + 1;
        }
    }
    QJsonArray page;
    // The limit counts signals this user may see; those meant for others are passed over without
    // using up the page.
    for (qsizetype i = first; i < records.size() && page.size() < limit; ++i) {
        const QJsonValue target = records[i].value(QStringLiteral("target_user_id"));
        if (target.isNull() || target.toString() == userId)
            page.append(records[i]);
    }
    return page;
}

CallSessions::Call &CallSessions::liveCall(const QString &callId)
{
    // The returned reference is good only while the mutex is held and the call stays in m_calls.
    // Ended calls give 409 as long as they are remembered, then 404.
    auto found = m_calls.find(callId);
    if (found != m_calls.end())
        return *found;
    if (m_endedCallChats.contains(callId))
        throw ApiError(409, QStringLiteral("call_ended"));
    throw ApiError(404, QStringLiteral("call_not_found"));
}

CallSessions::Participant &CallSessions::participant(Call &call, const QString &userId)
{
    for (Participant &candidate : call.participants) {
        if (candidate.userId == userId)
            return candidate;
    }
    // A chat member who was not invited (joined the chat later) may still join.
    call.participants.append({ userId, QStringLiteral("member"), QStringLiteral("invited"), false,
        false, false, {}, {} });
    // The append may move the list, so references to participants obtained earlier must not be
    // used after this.
    return call.participants.last();
}

CallSessions::Participant &CallSessions::joinedParticipant(Call &call, const QString &userId)
{
    for (Participant &candidate : call.participants) {
        if (candidate.userId == userId && candidate.state == QLatin1String("joined"))
            return candidate;
    }
    throw ApiError(403, QStringLiteral("not_in_call"));
}

void CallSessions::end(Call &call)
{
    call.status = QStringLiteral("ended");
    call.endedAt = now();
    // People still in the call leave at the moment it ends. Invitees who never came stay
    // "invited", and earlier leavers keep their own leftAt.
    for (Participant &other : call.participants) {
        if (other.state == QLatin1String("joined")) {
            other.state = QStringLiteral("left");
            other.leftAt = call.endedAt;
        }
    }
}

// Drops the ended call, its signals with it, and remembers only where it was.
void CallSessions::forget(const Call &call)
{
    // Copied because call refers to the entry that m_calls.remove destroys; for the same reason
    // call.chatId is used before that line.
    const QString id = call.id;
    m_endedCallChats.insert(id, call.chatId);
    m_endedOrder.append(id);
    m_liveCallByChat.remove(call.chatId);
    m_calls.remove(id);
    // m_endedOrder lists the ids from oldest to newest, so the call that ended first is forgotten
    // first and the map stays as small as the list.
    while (m_endedOrder.size() > keptEndedCalls)
        m_endedCallChats.remove(m_endedOrder.takeFirst());
}

QJsonObject CallSessions::toJson(const Call &call)
{
    QJsonArray participants;
    for (const Participant &p : call.participants) {
        participants.append(QJsonObject { { QStringLiteral("user_id"), p.userId },
            { QStringLiteral("role"), p.role }, { QStringLiteral("state"), p.state },
            { QStringLiteral("audio_muted"), p.audioMuted },
            { QStringLiteral("video_enabled"), p.videoEnabled },
            { QStringLiteral("screen_sharing"), p.screenSharing },
            { QStringLiteral("joined_at"), textOrNull(p.joinedAt) },
            { QStringLiteral("left_at"), textOrNull(p.leftAt) },
            { QStringLiteral("last_seen_at"), QJsonValue::Null } });
    }
    // A ringing call counts as active too; only "ended" turns the flag off.
    const bool ended = call.status == QLatin1String("ended");
    return { { QStringLiteral("id"), call.id }, { QStringLiteral("chat_id"), call.chatId },
        { QStringLiteral("owner_id"), call.ownerId }, { QStringLiteral("kind"), call.kind },
        { QStringLiteral("status"), call.status }, { QStringLiteral("active"), !ended },
        { QStringLiteral("encrypted"), false }, { QStringLiteral("screen_share_enabled"), true },
        { QStringLiteral("created_at"), call.createdAt },
        { QStringLiteral("started_at"), call.createdAt },
        { QStringLiteral("ended_at"), textOrNull(call.endedAt) },
        { QStringLiteral("participants"), participants } };
}
