/*
 * Turns JSON objects into the call records the media controller works with, and looks up a call's
 * participants by user id. A session builds its participant list through the participant decoder,
 * while signals are decoded separately and tied to a session only by their call id.
 */
#include "features/calls/call_records.h"

#include "services/errors.h"
#include "services/json_decode.h"

using namespace VeluntJson;

VeluntCallParticipant VeluntCallParticipant::fromJson(const QJsonObject &json)
{
    // These keys are only checked: their values are not stored in the record.
    for (const char *key : { "role", "last_seen_at", "joined_at", "left_at" })
        checkText(json, QLatin1String(key));
    VeluntCallParticipant participant;
    participant.userId = text(json, QStringLiteral("user_id"));
    // The field's initial value is passed as the fallback, so the default state is defined in one
    // place, the struct.
    participant.state = text(json, QStringLiteral("state"), participant.state);
    participant.audioMuted = boolean(json, QStringLiteral("audio_muted"));
    participant.videoEnabled = boolean(json, QStringLiteral("video_enabled"));
    participant.screenSharing = boolean(json, QStringLiteral("screen_sharing"));
    return participant;
}

// Returns a copy, so changing the result leaves the session untouched; an absent id or one not in
// the list gives nullopt.
std::optional<VeluntCallParticipant> VeluntCallSession::participantFor(
    const std::optional<QString> &userId) const
{
    if (!userId)
        return std::nullopt;
    // If a user id occurs twice, the earlier entry wins.
    for (const VeluntCallParticipant &participant : participants) {
        if (participant.userId == *userId)
            return participant;
    }
    return std::nullopt;
}

VeluntCallSession VeluntCallSession::fromJson(const QJsonObject &json)
{
    checkBool(json, QStringLiteral("encrypted"));
    checkBool(json, QStringLiteral("screen_share_enabled"));
    for (const char *key : { "started_at", "ended_at", "created_at" })
        checkText(json, QLatin1String(key));
    VeluntCallSession session;
    session.active = isTrue(json, QStringLiteral("active"));
    session.id = text(json, QStringLiteral("id"));
    session.chatId = text(json, QStringLiteral("chat_id"));
    session.ownerId = text(json, QStringLiteral("owner_id"));
    session.kind = text(json, QStringLiteral("kind"), session.kind);
    session.status = text(json, QStringLiteral("status"), session.status);
    for (const QJsonObject &participant : mapList(json.value(QStringLiteral("participants"))))
        session.participants.append(VeluntCallParticipant::fromJson(participant));
    return session;
}

VeluntCallSignal VeluntCallSignal::fromJson(const QJsonObject &json)
{
    checkText(json, QStringLiteral("created_at"));
    VeluntCallSignal signal;
    signal.id = text(json, QStringLiteral("id"));
    signal.callId = text(json, QStringLiteral("call_id"));
    signal.senderId = text(json, QStringLiteral("sender_id"));
    signal.signalType = text(json, QStringLiteral("signal_type"), signal.signalType);
    // Kept as decoded here; the controller's handleSignal normalizes it against the signal type
    // before acting on it.
    signal.payload = object(json, QStringLiteral("payload"));
    signal.targetUserId = optionalText(json, QStringLiteral("target_user_id"));
    return signal;
}
