/*
 * Decides which call signals are acceptable, whether one was seen before, whom it is for and which
 * side leads a negotiation. normalize picks a check by signal type, and each check returns an
 * acceptable payload or nothing, so one bad member refuses the whole signal. Only the dedupe keeps
 * state; the rest depends on arguments alone, which lets two devices reach matching decisions
 * without asking each other.
 */
#include "features/calls/rtc_signal_rules.h"

#include <QJsonDocument>

#include <cmath>

namespace VeluntRtcSignalGuard {
namespace {

// Lower case, because normalize lowers the type before looking it up. A type added here without a
// branch in normalize gets only the plainMembers check.
const QStringList signalTypes { QStringLiteral("offer"), QStringLiteral("answer"),
    QStringLiteral("candidate"), QStringLiteral("renegotiate"), QStringLiteral("media-state"),
    QStringLiteral("screen-share"), QStringLiteral("bye"), QStringLiteral("ping") };

const QStringList mediaStateMembers { QStringLiteral("audio_muted"),
    QStringLiteral("video_enabled"), QStringLiteral("screen_sharing") };

// Counts bytes, not QString units: "é" is one unit but two bytes.
qsizetype utf8Length(const QString &text)
{
    return text.toUtf8().size();
}

// A left-out member and an explicit null are treated alike.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A text that is not blank and whose UTF-8 form fits the limit.
bool isBoundedText(const QJsonValue &value, qsizetype maxBytes)
{
    return value.isString() && !value.toString().trimmed().isEmpty()
        && utf8Length(value.toString()) <= maxBytes;
}

std::optional<QJsonObject> sessionDescription(const QJsonObject &payload, const QString &type)
{
    const QJsonValue declared = payload.value(QStringLiteral("type"));
    if (!isAbsent(declared) && !declared.isString())
        return std::nullopt;
    // The payload may omit its type but not contradict the signal's: for an offer, " Offer "
    // passes and is rewritten as "offer", while "answer" is refused.
    const QString declaredType = isAbsent(declared) ? type : declared.toString();
    if (declaredType.trimmed().toLower() != type)
        return std::nullopt;
    const QJsonValue sdp = payload.value(QStringLiteral("sdp"));
    // Trimming serves only the blank test; the SDP is passed on unchanged, with its line endings.
    if (!isBoundedText(sdp, maxSdpBytes))
        return std::nullopt;
    return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("sdp"), sdp } };
}

std::optional<QJsonObject> iceCandidate(const QJsonObject &payload)
{
    const QJsonValue candidate = payload.value(QStringLiteral("candidate"));
    if (!isBoundedText(candidate, maxCandidateBytes))
        return std::nullopt;
    QJsonValue sdpMid = payload.value(QStringLiteral("sdpMid"));
    if (isAbsent(sdpMid))
        sdpMid = QJsonValue::Null;
    else if (!sdpMid.isString() || sdpMid.toString().size() > maxSdpMidLength)
        return std::nullopt;
    const QJsonValue rawIndex = payload.value(QStringLiteral("sdpMLineIndex"));
    const std::optional<int> index = normalizeSdpMLineIndex(rawIndex);
    // An absent index is allowed, but one that is present and invalid, such as 1.5, refuses the
    // candidate instead of being dropped.
    if (!isAbsent(rawIndex) && !index)
        return std::nullopt;
    // A candidate needs a mid or an index to be matched to a media section. The test is for
    // presence, so index 0 with a null mid is enough.
    if (sdpMid.isNull() && !index)
        return std::nullopt;
    return QJsonObject { { QStringLiteral("candidate"), candidate },
        { QStringLiteral("sdpMid"), sdpMid },
        { QStringLiteral("sdpMLineIndex"), index ? QJsonValue(*index) : QJsonValue() } };
}

std::optional<QJsonObject> mediaState(const QJsonObject &payload)
{
    // Stricter than the session and candidate checks, which drop unknown members: here one unknown
    // name or non-boolean value refuses everything, so the payload can be returned as it is.
    for (auto member = payload.begin(); member != payload.end(); ++member) {
        if (!mediaStateMembers.contains(member.key()) || !member.value().isBool())
            return std::nullopt;
    }
    if (payload.isEmpty())
        return std::nullopt;
    return payload;
}

std::optional<QJsonObject> screenShare(const QJsonObject &payload)
{
    const QJsonValue enabled = payload.value(QStringLiteral("enabled"));
    // Needs a real boolean; 1 or "true" is refused.
    if (!enabled.isBool())
        return std::nullopt;
    return QJsonObject { { QStringLiteral("enabled"), enabled } };
}

bool isPlainMember(const QString &name, const QJsonValue &value)
{
    if (name.size() > maxPlainMemberLength)
        return false;
    if (value.isString())
        return value.toString().size() <= maxPlainMemberLength;
    // Arrays and nested objects end up false here, so a plain payload stays flat.
    return value.isNull() || value.isDouble() || value.isBool();
}

// An empty payload passes, so a "ping" needs no members.
std::optional<QJsonObject> plainMembers(const QJsonObject &payload)
{
    for (auto member = payload.begin(); member != payload.end(); ++member) {
        if (!isPlainMember(member.key(), member.value()))
            return std::nullopt;
    }
    return payload;
}

} // namespace

std::optional<int> normalizeSdpMLineIndex(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Written as a negated range so that NaN, which fails every comparison, is refused too. 2.0
    // gives 2, while 2.5, -1 and 257 give nothing.
    if (!(number >= 0 && number <= maxSdpMLineIndex) || number != std::floor(number))
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<QJsonObject> normalize(const QJsonObject &payload, const QString &signalType)
{
    const QString type = signalType.trimmed().toLower();
    if (!signalTypes.contains(type))
        return std::nullopt;
    // Measures the whole payload as JSON, including members dropped later. Escaping counts: a CRLF
    // in an SDP takes four bytes here but two against maxSdpBytes, so an SDP within its own limit
    // can still be refused.
    if (QJsonDocument(payload).toJson(QJsonDocument::Compact).size() > maxPayloadBytes)
        return std::nullopt;
    if (type == QLatin1String("offer") || type == QLatin1String("answer"))
        return sessionDescription(payload, type);
    if (type == QLatin1String("candidate"))
        return iceCandidate(payload);
    if (type == QLatin1String("media-state"))
        return mediaState(payload);
    if (type == QLatin1String("screen-share"))
        return screenShare(payload);
    return plainMembers(payload);
}

} // namespace VeluntRtcSignalGuard

bool VeluntRtcSignalDedupe::accepts(const QString &signalId)
{
    // Signals without an id cannot be told apart, so they pass and are not remembered.
    if (signalId.isEmpty())
        return true;
    if (m_seen.contains(signalId))
        return false;
    m_order.append(signalId);
    m_seen.insert(signalId);
    // Both containers must lose the same id. The 301st new id pushes out the oldest, which would
    // then be accepted again; a repeat does not renew an id's place.
    while (m_order.size() > capacity)
        m_seen.remove(m_order.takeFirst());
    return true;
}

void VeluntRtcSignalDedupe::clear()
{
    m_order.clear();
    m_seen.clear();
}

// An empty target counts as none.
bool VeluntRtcSignalRouting::acceptsTarget(
    const QString &localUserId, const std::optional<QString> &targetUserId)
{
    return !targetUserId || targetUserId->isEmpty() || *targetUserId == localUserId;
}

// Builds the members sessionDescription reads but checks nothing itself.
QJsonObject VeluntRtcSignalPayload::session(const QJsonValue &sdp, const QJsonValue &type)
{
    return { { QStringLiteral("type"), type }, { QStringLiteral("sdp"), sdp } };
}

QJsonObject VeluntRtcSignalPayload::candidate(
    const QJsonValue &candidate, const QJsonValue &sdpMLineIndex, const QJsonValue &sdpMid)
{
    return { { QStringLiteral("candidate"), candidate }, { QStringLiteral("sdpMid"), sdpMid },
        { QStringLiteral("sdpMLineIndex"), sdpMLineIndex } };
}

// On "alice" against "bob" this is true for alice and false for bob, so one side offers. Equal or
// empty ids give false.
bool VeluntRtcNegotiationRole::shouldCreateOffer(
    const QString &localUserId, const QString &remoteUserId)
{
    return !localUserId.isEmpty() && !remoteUserId.isEmpty()
        && QString::compare(localUserId, remoteUserId) < 0;
}

// The opposite of shouldCreateOffer for two different ids. With an id missing, this side yields
// and makes no offer.
bool VeluntRtcNegotiationRole::isPolite(const QString &localUserId, const QString &remoteUserId)
{
    if (localUserId.isEmpty() || remoteUserId.isEmpty())
        return true;
    return QString::compare(localUserId, remoteUserId) > 0;
}
