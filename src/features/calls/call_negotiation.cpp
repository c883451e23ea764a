// Peers and their negotiation: perfect negotiation with fixed roles.
#include "features/calls/call_media_controller.h"

#include "services/errors.h"

#include <QJsonArray>

namespace {

const QJsonObject peerConstraints { { QStringLiteral("mandatory"), QJsonObject() },
    { QStringLiteral("optional"),
        QJsonArray { QJsonObject { { QStringLiteral("DtlsSrtpKeyAgreement"), true } } } } };

QString memberText(const QJsonObject &payload, const QString &key, const QString &fallback)
{
    const QJsonValue value = payload.value(key);
    return value.isString() ? value.toString() : fallback;
}

// The description a payload carries; the type defaults to the signal's.
RtcSessionDescription description(const QJsonObject &payload, const QString &defaultType)
{
    return { memberText(payload, QStringLiteral("type"), defaultType),
        memberText(payload, QStringLiteral("sdp"), QString()) };
}

QJsonValue optionalValue(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

bool VeluntCallMediaController::offersTo(const QString &remoteUserId) const
{
    return m_localUserId && !remoteUserId.isEmpty()
        && VeluntRtcNegotiationRole::shouldCreateOffer(*m_localUserId, remoteUserId);
}

bool VeluntCallMediaController::isPoliteTo(const QString &remoteUserId) const
{
    if (!m_localUserId || remoteUserId.isEmpty())
        return true;
    return VeluntRtcNegotiationRole::isPolite(*m_localUserId, remoteUserId);
}

// A sync and a signal may ask for the same new peer at once: the first creates
// it, the others wait for that creation and share its peer (or its failure).
QCoro::Task<PeerPtr> VeluntCallMediaController::ensurePeer(QString remoteUserId)
{
    if (const PeerPtr existing = m_peers.value(remoteUserId))
        co_return existing;
    if (const auto creation = m_peerCreations.value(remoteUserId)) {
        co_await TaskGate::wait(creation);
        if (const PeerPtr created = m_peers.value(remoteUserId))
            co_return created;
        throw VeluntStateError(QStringLiteral("peer_released"));
    }
    const auto gate = std::make_shared<TaskGate>();
    m_peerCreations.insert(remoteUserId, gate);
    try {
        const PeerPtr peer = co_await createPeer(remoteUserId);
        m_peerCreations.remove(remoteUserId);
        gate->finish();
        co_return peer;
    } catch (...) {
        m_peerCreations.remove(remoteUserId);
        gate->finish(std::current_exception());
        throw;
    }
}

QCoro::Task<PeerPtr> VeluntCallMediaController::createPeer(QString remoteUserId)
{
    const quint64 generation = m_generation;
    co_await ensureRenderers();
    auto *renderer = new RtcVideoRenderer(this);
    co_await renderer->initialize();
    const RtcConnectionPtr connection
        = co_await whileAlive(this, m_engine->createPeerConnection(m_iceConfig, peerConstraints));
    if (generation != m_generation) {
        // The call was released while the connection was being made.
        co_await whileAlive(this, connection->close());
        renderer->deleteLater();
        throw VeluntStateError(QStringLiteral("peer_released"));
    }
    auto peer = std::make_shared<VeluntPeerSlot>();
    peer->remoteUserId = remoteUserId;
    peer->connection = connection;
    peer->renderer = renderer;
    m_peers.insert(remoteUserId, peer);
    m_peerOrder.append(remoteUserId);
    attachEvents(peer);
    co_await syncLocalTracks(peer);
    notifyListeners();
    co_return peer;
}

void VeluntCallMediaController::attachEvents(const PeerPtr &peer)
{
    RtcPeerConnection *connection = peer->connection.get();
    const QString remoteUserId = peer->remoteUserId;
    connect(connection, &RtcPeerConnection::iceCandidate, this,
        [this, remoteUserId](const RtcIceCandidate &candidate) {
            if (candidate.candidate.isEmpty())
                return;
            // Not awaited: a refused candidate payload goes nowhere.
            send(remoteUserId, QStringLiteral("candidate"),
                VeluntRtcSignalPayload::candidate(candidate.candidate,
                    candidate.sdpMLineIndex ? QJsonValue(*candidate.sdpMLineIndex)
                                            : QJsonValue(QJsonValue::Null),
                    optionalValue(candidate.sdpMid)));
        });
    // A description still being applied when the peer is released may yet
    // report a track; with the renderer as receiver, that report then goes
    // nowhere instead of to a deleted renderer.
    RtcVideoRenderer *renderer = peer->renderer;
    connect(connection, &RtcPeerConnection::track, renderer,
        [this, renderer](const QList<RtcStreamPtr> &streams) {
            if (!streams.isEmpty())
                renderer->setSrcObject(streams.first());
            notifyListeners();
        });
    connect(connection, &RtcPeerConnection::connectionStateChanged, this,
        [this](const QString &) { notifyListeners(); });
}

// A peer disposed while its description was made sends nothing: the sender
// may serve another call by now.
void VeluntCallMediaController::throwIfGone(const PeerPtr &peer) const
{
    if (m_peers.value(peer->remoteUserId) != peer)
        throw VeluntStateError(QStringLiteral("peer_released"));
}

QCoro::Task<> VeluntCallMediaController::negotiate(PeerPtr peer)
{
    if (peer->makingOffer)
        co_return;
    peer->makingOffer = true;
    try {
        co_await syncLocalTracks(peer);
        const RtcSessionDescription offer
            = co_await whileAlive(this, peer->connection->createOffer(offerConstraints()));
        co_await whileAlive(this, peer->connection->setLocalDescription(offer));
        throwIfGone(peer);
        if (const auto local = peer->connection->localDescription())
            co_await send(peer->remoteUserId, QStringLiteral("offer"),
                VeluntRtcSignalPayload::session(local->sdp, local->type));
    } catch (...) {
        peer->makingOffer = false;
        throw;
    }
    peer->makingOffer = false;
}

QCoro::Task<> VeluntCallMediaController::send(
    QString targetUserId, QString signalType, QJsonObject payload)
{
    if (!m_sendSignal)
        co_return;
    const std::optional<QJsonObject> normalized
        = VeluntRtcSignalGuard::normalize(payload, signalType);
    if (!normalized)
        throw VeluntStateError(QStringLiteral("invalid_rtc_signal_payload"));
    const SendSignal sendSignal = m_sendSignal;
    co_await whileAlive(this, sendSignal(targetUserId, signalType, *normalized));
}

bool VeluntCallMediaController::passesChecks(const VeluntCallSignal &signal)
{
    if (!m_localUserId || !m_call || signal.callId != m_call->id
        || signal.senderId == *m_localUserId
        || !VeluntRtcSignalRouting::acceptsTarget(*m_localUserId, signal.targetUserId))
        return false;
    // A sender this device does not know as joined yet (the signal overtook
    // the call's update) is dropped without counting as processed: the replay
    // after the next sync hands it over again, and the call still connects.
    const auto sender = m_call->participantFor(signal.senderId);
    if (!sender || !sender->joined())
        return false;
    // From here on the id counts as processed, whatever comes next.
    return m_dedupe.accepts(signal.id);
}

QCoro::Task<> VeluntCallMediaController::handleSignal(VeluntCallSignal signal)
{
    if (!passesChecks(signal))
        co_return;
    const std::optional<QJsonObject> payload
        = VeluntRtcSignalGuard::normalize(signal.payload, signal.signalType);
    if (!payload)
        co_return;
    m_busy = true;
    m_lastError.reset();
    notifyListeners();
    try {
        const PeerPtr peer = co_await ensurePeer(signal.senderId);
        const QString type = signal.signalType;
        const QJsonObject normalized = *payload;
        // Named: GCC 12 mishandles capturing temporaries inside co_await.
        std::function<QCoro::Task<>()> task
            = [this, peer, type, normalized]() { return runSignal(peer, type, normalized); };
        co_await whileAlive(this, peer->enqueue(std::move(task)));
    } catch (const std::exception &error) {
        fail(error);
    }
    m_busy = false;
    notifyListeners();
}

QCoro::Task<> VeluntCallMediaController::runSignal(
    PeerPtr peer, QString signalType, QJsonObject payload)
{
    if (signalType == QLatin1String("offer"))
        co_await acceptOffer(peer, payload);
    else if (signalType == QLatin1String("answer"))
        co_await acceptAnswer(peer, payload);
    else if (signalType == QLatin1String("candidate"))
        co_await acceptCandidate(peer, payload);
}

QCoro::Task<> VeluntCallMediaController::acceptOffer(PeerPtr peer, QJsonObject payload)
{
    const bool polite = isPoliteTo(peer->remoteUserId);
    const std::optional<QString> state = peer->connection->signalingState();
    const bool collision = peer->makingOffer || (state && *state != QLatin1String("stable"));
    if (collision) {
        if (!polite) {
            peer->ignoreOffer = true;
            co_return;
        }
        try {
            const RtcSessionDescription rollback { QStringLiteral("rollback"), QString() };
            co_await whileAlive(this, peer->connection->setLocalDescription(rollback));
        } catch (...) {
            // An engine without rollback applies the offer on top.
        }
    }
    peer->ignoreOffer = false;
    co_await ensureLocalMedia(m_videoEnabled || (m_call && m_call->kind == QLatin1String("video")));
    const RtcSessionDescription offer = description(payload, QStringLiteral("offer"));
    co_await whileAlive(this, peer->connection->setRemoteDescription(offer));
    co_await flushPendingCandidates(peer);
    const RtcSessionDescription answer
        = co_await whileAlive(this, peer->connection->createAnswer(offerConstraints()));
    co_await whileAlive(this, peer->connection->setLocalDescription(answer));
    throwIfGone(peer);
    if (const auto local = peer->connection->localDescription())
        co_await send(peer->remoteUserId, QStringLiteral("answer"),
            VeluntRtcSignalPayload::session(local->sdp, local->type));
}

QCoro::Task<> VeluntCallMediaController::acceptAnswer(PeerPtr peer, QJsonObject payload)
{
    // An answer counts only while an offer of this side waits for one. The
    // offering side offers on every sync, so a second answer to offers that
    // crossed arrives when the first already settled: applying it would fail
    // and put an error over a call that works. After an ignored offer the
    // other side's answers are dropped too, except one to this side's own
    // pending offer: that one means the other side yielded, and dropping it
    // would leave the connection unnegotiated for good.
    const std::optional<QString> state = peer->connection->signalingState();
    const bool answersOwnOffer = state == QStringLiteral("have-local-offer");
    if (!answersOwnOffer && (state || peer->ignoreOffer))
        co_return;
    peer->ignoreOffer = false;
    const RtcSessionDescription answer = description(payload, QStringLiteral("answer"));
    co_await whileAlive(this, peer->connection->setRemoteDescription(answer));
    co_await flushPendingCandidates(peer);
}

QCoro::Task<> VeluntCallMediaController::acceptCandidate(PeerPtr peer, QJsonObject payload)
{
    if (peer->ignoreOffer)
        co_return;
    const QJsonValue mid = payload.value(QStringLiteral("sdpMid"));
    const QJsonValue index = payload.value(QStringLiteral("sdpMLineIndex"));
    const RtcIceCandidate candidate { memberText(payload, QStringLiteral("candidate"), QString()),
        mid.isString() ? std::optional<QString>(mid.toString()) : std::nullopt,
        index.isDouble() ? std::optional<int>(static_cast<int>(index.toDouble())) : std::nullopt };
    if (!peer->connection->remoteDescription()) {
        if (peer->pendingCandidates.size() >= maxPendingCandidates)
            peer->pendingCandidates.removeFirst();
        peer->pendingCandidates.append(candidate);
        co_return;
    }
    co_await whileAlive(this, peer->connection->addCandidate(candidate));
}

QCoro::Task<> VeluntCallMediaController::flushPendingCandidates(PeerPtr peer)
{
    const QList<RtcIceCandidate> held = std::exchange(peer->pendingCandidates, {});
    for (const RtcIceCandidate &candidate : held)
        co_await whileAlive(this, peer->connection->addCandidate(candidate));
}

QCoro::Task<> VeluntCallMediaController::disposeMissingPeers(QSet<QString> keep)
{
    const QStringList ids = m_peerOrder;
    for (const QString &id : ids) {
        if (keep.contains(id))
            continue;
        const PeerPtr peer = m_peers.take(id);
        m_peerOrder.removeAll(id);
        co_await disposePeer(peer);
    }
    notifyListeners();
}

QCoro::Task<> VeluntCallMediaController::disposePeer(PeerPtr peer)
{
    if (!peer)
        co_return;
    peer->released = true;
    peer->renderer->setSrcObject(nullptr);
    co_await whileAlive(this, peer->connection->close());
    co_await whileAlive(this, peer->connection->dispose());
    co_await peer->renderer->dispose();
    peer->renderer->deleteLater();
}
