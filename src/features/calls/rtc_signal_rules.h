#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Every signal payload, incoming or outgoing, passes here: only known signal
// types with bounded sizes, rebuilt from the members this client knows.
namespace VeluntRtcSignalGuard {

constexpr qsizetype maxPayloadBytes = 65536;
constexpr qsizetype maxSdpBytes = 57344;
constexpr qsizetype maxCandidateBytes = 8192;
constexpr qsizetype maxSdpMidLength = 64;
constexpr qsizetype maxPlainMemberLength = 256;
constexpr int maxSdpMLineIndex = 256;

// The normalized payload, or nothing when the payload or type is not acceptable.
std::optional<QJsonObject> normalize(const QJsonObject &payload, const QString &signalType);
// An m-line index as a whole number from 0 to 256, or nothing.
std::optional<int> normalizeSdpMLineIndex(const QJsonValue &value);

} // namespace VeluntRtcSignalGuard

// The ids of signals already processed, the newest 300.
class VeluntRtcSignalDedupe
{
public:
    static constexpr qsizetype capacity = 300;

    // True (and the id remembered) the first time; an empty id is always accepted.
    bool accepts(const QString &signalId);
    void clear();

private:
    QStringList m_order;
    QSet<QString> m_seen;
};

namespace VeluntRtcSignalRouting {
// A signal without a target is for everybody.
bool acceptsTarget(const QString &localUserId, const std::optional<QString> &targetUserId);
} // namespace VeluntRtcSignalRouting

namespace VeluntRtcSignalPayload {
QJsonObject session(const QJsonValue &sdp, const QJsonValue &type);
QJsonObject candidate(
    const QJsonValue &candidate, const QJsonValue &sdpMLineIndex, const QJsonValue &sdpMid);
} // namespace VeluntRtcSignalPayload

// Of two participants the one with the smaller id makes every offer and keeps
// its own offer when two collide; the other answers and yields.
namespace VeluntRtcNegotiationRole {
bool shouldCreateOffer(const QString &localUserId, const QString &remoteUserId);
bool isPolite(const QString &localUserId, const QString &remoteUserId);
} // namespace VeluntRtcNegotiationRole
