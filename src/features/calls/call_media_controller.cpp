/*
 * Runs the media of one call at a time: the local capture, the screen share and a peer connection
 * for each remote participant who has joined. syncCall takes a snapshot of the call, brings the
 * capture and the peers in line with it, and negotiates where this side makes the offer; the
 * switches later change tracks on the same peers. release() closes it all and raises m_generation.
 * Work that waits notes that number first and compares it afterwards, so that it does not act on a
 * call that came later.
 */
#include "features/calls/call_media_controller.h"

#include "services/errors.h"

#include <QJsonArray>

#include <algorithm>
#include <exception>

// The microphone is needed for any call, the camera only for video. When both are denied, the
// microphone is the one reported.
void VeluntCapturePermissionState::throwIfDenied(bool video) const
{
    if (!microphone)
        throw VeluntStateError(QStringLiteral("microphone_permission_denied"));
    if (video && !camera)
        throw VeluntStateError(QStringLiteral("camera_permission_denied"));
}

// Runs the tasks of one peer in the order they were enqueued. Each call leaves its own gate as the
// tail of the queue and waits for the gate it found there: with A running, B waits for A and C for
// B. The tail is swapped before the first wait, so two callers cannot wait for the same gate.
QCoro::Task<> VeluntPeerSlot::enqueue(std::function<QCoro::Task<>()> task)
{
    const std::shared_ptr<TaskGate> previous = queue;
    const auto mine = std::make_shared<TaskGate>();
    queue = mine;
    if (previous) {
        // Whatever the wait throws is dropped: trouble with an earlier task must not cost this one
        // its turn.
        try {
            co_await TaskGate::wait(previous);
        } catch (...) { }
    }
    // Looked at after the wait, because the peer may have been released while this task stood in
    // line. The gate is finished even so, or the tasks behind it would wait forever.
    if (released) {
        mine->finish();
        co_return;
    }
    try {
        co_await task();
    } catch (...) {
        // The gate opens before the error goes on to the caller, so a failed task does not block
        // the later ones.
        mine->finish();
        throw;
    }
    mine->finish();
}

VeluntCallMediaController::VeluntCallMediaController(
    std::shared_ptr<RtcEngine> engine, PermissionRequest requestCapturePermissions, QObject *parent)
    : VeluntStore(parent)
    , m_engine(std::move(engine))
    , m_requestCapturePermissions(std::move(requestCapturePermissions))
    , m_localRenderer(new RtcVideoRenderer(this))
{
    // The default asks m_engine, since the engine parameter has been moved from by now. The lambda
    // holds its own share of the engine and does not need this controller.
    if (!m_requestCapturePermissions) {
        // A desktop grants capture by itself; a device that is missing is the refusal.
        m_requestCapturePermissions
            = [engine = m_engine](bool video) -> QCoro::Task<VeluntCapturePermissionState> {
            // Without video the camera counts as granted, so an audio call is not refused on a
            // device that has none.
            co_return VeluntCapturePermissionState { engine->hasCaptureDevice(
                                                         QStringLiteral("audio")),
                !video || engine->hasCaptureDevice(QStringLiteral("video")) };
        };
    }
}

QJsonObject VeluntCallMediaController::normalizeIceConfig(const QJsonObject &config)
{
    // The snake_case key is read only when the camelCase one is absent or null; an empty
    // iceServers array is taken as it is. A value that is no array ends up as an empty list.
    QJsonValue servers = config.value(QStringLiteral("iceServers"));
    if (servers.isUndefined() || servers.isNull())
        servers = config.value(QStringLiteral("ice_servers"));
    return { { QStringLiteral("iceServers"), servers.isArray() ? servers.toArray() : QJsonArray() },
        { QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan") } };
}

QJsonObject VeluntCallMediaController::cameraConstraints()
{
    return { { QStringLiteral("mandatory"),
                 QJsonObject { { QStringLiteral("minWidth"), QStringLiteral("640") },
                     { QStringLiteral("minHeight"), QStringLiteral("360") },
                     { QStringLiteral("minFrameRate"), QStringLiteral("24") } } },
        { QStringLiteral("facingMode"), QStringLiteral("user") },
        { QStringLiteral("optional"), QJsonArray() } };
}

QJsonObject VeluntCallMediaController::offerConstraints()
{
    // Both kinds are asked for whatever this side sends, so a participant without a camera can
    // still receive video.
    return { { QStringLiteral("mandatory"),
                 QJsonObject { { QStringLiteral("OfferToReceiveAudio"), true },
                     { QStringLiteral("OfferToReceiveVideo"), true } } },
        { QStringLiteral("optional"), QJsonArray() } };
}

QCoro::Task<> VeluntCallMediaController::syncCall(VeluntCallSession call, QString localUserId,
    QJsonObject iceConfig, bool preferVideo, bool audioMuted, SendSignal sendSignal)
{
    // endCall ignores an id other than the one being served, so a late snapshot of an ended call
    // does not stop the current one.
    if (!call.live()) {
        co_await endCall(call.id);
        co_return;
    }
    m_busy = true;
    m_lastError.reset();
    notifyListeners();
    m_call = call;
    m_localUserId = localUserId;
    m_sendSignal = std::move(sendSignal);
    // Noted before the first wait; each check below compares against it.
    const quint64 generation = m_generation;
    std::exception_ptr failure;
    QString failureText;
    try {
        m_iceConfig = normalizeIceConfig(iceConfig);
        const std::optional<VeluntCallParticipant> me = call.participantFor(localUserId);
        // The participant's own state in the snapshot wins over the arguments, which count only
        // when the local user is not in it. With preferVideo true and videoEnabled false in the
        // snapshot, video stays off.
        m_audioMuted = me ? me->audioMuted : audioMuted;
        m_videoEnabled
            = me ? me->videoEnabled : (preferVideo || call.kind == QLatin1String("video"));
        m_screenSharing = me && me->screenSharing;
        co_await ensureRenderers();
        // A screen share asks for the camera too; applyTrackStates keeps that track disabled while
        // video is off.
        co_await ensureLocalMedia(m_videoEnabled || m_screenSharing);
        throwIfReleasedSince(generation);
        // Collects the joined remote participants, whose peers are to stay when the missing ones
        // are disposed of at the end.
        QSet<QString> remoteIds;
        for (const VeluntCallParticipant &participant : call.participants) {
            if (participant.userId == localUserId || !participant.joined())
                continue;
            remoteIds.insert(participant.userId);
            const PeerPtr peer = co_await ensurePeer(participant.userId);
            throwIfReleasedSince(generation);
            // Only the side that offersTo picks makes the offer here, as two offers crossing each
            // other would collide.
            if (offersTo(participant.userId))
                co_await negotiate(peer);
            throwIfReleasedSince(generation);
        }
        co_await disposeMissingPeers(remoteIds);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = errorText(error);
    }
    // A sync whose call was released meanwhile fails on its own: releasing
    // again would end whatever call the controller serves by now.
    if (failure && generation != m_generation)
        std::rethrow_exception(failure);
    if (failure) {
        // Set before the release so that it can be read while the peers close, and again
        // afterwards because another sync or a reset may clear it during those waits.
        m_lastError = failureText;
        co_await release();
        m_lastError = failureText;
        notifyListeners();
        // The caller has to learn of the failure as well: the call's activation uses it to take
        // the join back.
        std::rethrow_exception(failure);
    }
    // Only the successful end clears the flag here; on a failure release() has done so.
    m_busy = false;
    notifyListeners();
}

// Work begun for a call that was released meanwhile stops here: the peers,
// the capture and the sender it would act on belong to another call by now.
void VeluntCallMediaController::throwIfReleasedSince(quint64 generation) const
{
    if (generation != m_generation)
        throw VeluntStateError(QStringLiteral("call_released"));
}

QCoro::Task<> VeluntCallMediaController::ensureRenderers()
{
    if (m_renderersReady)
        co_return;
    co_await m_localRenderer->initialize();
    // Set only after the initialization, so one that throws is tried again by the next sync.
    m_renderersReady = true;
}

// Sees to it that the local stream has audio, and video when wanted. It asks for permission, waits
// for a capture under way, and then either reuses the stream or captures what it lacks and hands
// the tracks to the existing peers.
QCoro::Task<> VeluntCallMediaController::ensureLocalMedia(bool wantVideo)
{
    const VeluntCapturePermissionState permission
        = co_await whileAlive(this, m_requestCapturePermissions(wantVideo));
    permission.throwIfDenied(wantVideo);
    // Concurrent syncs share one capture: later callers wait and look again.
    while (m_captureInFlight)
        co_await TaskGate::wait(m_captureInFlight);
    const bool hasAudio = m_localStream && !m_localStream->audioTracks().isEmpty();
    const bool hasVideo = m_localStream && !m_localStream->videoTracks().isEmpty();
    // An audio-only stream is enough when no video is wanted; with wantVideo the code goes on and
    // captures just the camera.
    if (m_localStream && hasAudio && (!wantVideo || hasVideo)) {
        co_await setAudioMuted(m_audioMuted);
        applyTrackStates();
        co_return;
    }
    // Nothing waits between the loop above and setting the field, so only one caller at a time
    // gets to capture.
    const auto gate = std::make_shared<TaskGate>();
    m_captureInFlight = gate;
    try {
        co_await captureMissingTracks(wantVideo);
    } catch (...) {
        // The field is emptied before the gate opens, because the waiters test it again in their
        // loop. After a failure the next of them finds no stream and tries a capture itself.
        m_captureInFlight.reset();
        gate->finish();
        throw;
    }
    m_captureInFlight.reset();
    gate->finish();
    m_localRenderer->setSrcObject(m_localStream);
    // Newly captured tracks know nothing of the switches, so the current mute and video states are
    // applied before the peers get them.
    co_await setAudioMuted(m_audioMuted);
    applyTrackStates();
    for (const QString &id : m_peerOrder)
        co_await syncLocalTracks(m_peers.value(id));
}

namespace {

QJsonObject captureConstraints(bool audio, bool video)
{
    return { { QStringLiteral("audio"), audio },
        { QStringLiteral("video"),
            video ? QJsonValue(VeluntCallMediaController::cameraConstraints())
                  : QJsonValue(false) } };
}

QJsonObject screenConstraints()
{
    return { { QStringLiteral("video"), true }, { QStringLiteral("audio"), false } };
}

} // namespace

// Adds only the kinds that are missing to the stream in use, so switching on the camera leaves the
// running audio track alone.
QCoro::Task<> VeluntCallMediaController::captureMissingTracks(bool wantVideo)
{
    if (!m_localStream) {
        m_localStream = co_await capture(true, wantVideo);
        co_return;
    }
    if (m_localStream->audioTracks().isEmpty()) {
        const RtcStreamPtr audio = co_await capture(true, false);
        for (const RtcTrackPtr &track : audio->audioTracks())
            m_localStream->addTrack(track);
        // Not stopStream(), which would also stop the tracks just moved to the local stream.
        audio->dispose();
    }
    if (wantVideo && m_localStream->videoTracks().isEmpty()) {
        const RtcStreamPtr video = co_await capture(false, true);
        for (const RtcTrackPtr &track : video->videoTracks())
            m_localStream->addTrack(track);
        video->dispose();
    }
}

// A capture that ends after the call was released is stopped at once: the
// device must not stay on for a call that is over.
QCoro::Task<RtcStreamPtr> VeluntCallMediaController::capture(bool audio, bool video)
{
    const quint64 generation = m_generation;
    const RtcStreamPtr stream
        = co_await whileAlive(this, m_engine->getUserMedia(captureConstraints(audio, video)));
    // The stream is known only to this coroutine so far, so release() could not have stopped it.
    if (generation != m_generation)
        stopStream(stream);
    throwIfReleasedSince(generation);
    co_return stream;
}

void VeluntCallMediaController::applyTrackStates()
{
    if (!m_localStream)
        return;
    for (const RtcTrackPtr &track : m_localStream->videoTracks())
        track->setEnabled(m_videoEnabled);
}

RtcTrackPtr VeluntCallMediaController::localAudioTrack() const
{
    return m_localStream && !m_localStream->audioTracks().isEmpty()
        ? m_localStream->audioTracks().first()
        : nullptr;
}

RtcTrackPtr VeluntCallMediaController::localVideoTrack() const
{
    return m_localStream && !m_localStream->videoTracks().isEmpty()
        ? m_localStream->videoTracks().first()
        : nullptr;
}

// The screen takes precedence over the camera. While sharing without a display track the result is
// null and not the camera, so the camera picture is not sent in its place.
RtcTrackPtr VeluntCallMediaController::outgoingVideoTrack() const
{
    if (m_screenSharing)
        return m_displayStream && !m_displayStream->videoTracks().isEmpty()
            ? m_displayStream->videoTracks().first()
            : nullptr;
    return m_videoEnabled ? localVideoTrack() : nullptr;
}

RtcStreamPtr VeluntCallMediaController::outgoingVideoStream() const
{
    return m_screenSharing ? m_displayStream : m_localStream;
}

QCoro::Task<> VeluntCallMediaController::syncLocalTracks(PeerPtr peer)
{
    if (!m_localStream || !peer)
        co_return;
    co_await syncSender(peer, QStringLiteral("audio"), m_localStream, localAudioTrack());
    co_await syncSender(peer, QStringLiteral("video"), outgoingVideoStream(), outgoingVideoTrack());
}

QCoro::Task<> VeluntCallMediaController::syncSender(
    PeerPtr peer, QString kind, RtcStreamPtr stream, RtcTrackPtr track)
{
    // A reference into the slot, so the new sender below is stored there; the peer pointer held by
    // this coroutine keeps the slot alive during the waits.
    std::shared_ptr<RtcRtpSender> &sender
        = kind == QLatin1String("audio") ? peer->audioSender : peer->videoSender;
    // An existing sender is reused, also with a null track, which makes it send nothing. A first
    // track needs addTrack, and no sender is made when there is nothing to send.
    if (sender)
        co_await whileAlive(this, sender->replaceTrack(track));
    else if (track && stream)
        sender = co_await whileAlive(this, peer->connection->addTrack(track, stream));
}

QCoro::Task<> VeluntCallMediaController::setAudioMuted(bool muted)
{
    // Remembered even without a stream; ensureLocalMedia applies it once there is one. Muting only
    // disables the tracks, so it needs neither a new capture nor a negotiation.
    m_audioMuted = muted;
    if (m_localStream) {
        for (const RtcTrackPtr &track : m_localStream->audioTracks())
            track->setEnabled(!muted);
    }
    notifyListeners();
    co_return;
}

QCoro::Task<> VeluntCallMediaController::setVideoEnabled(bool enabled)
{
    m_videoEnabled = enabled;
    if (enabled) {
        co_await ensureLocalMedia(true);
        co_await replaceOutgoingVideo(localVideoTrack());
    } else {
        co_await replaceOutgoingVideo(nullptr);
        // The tracks are stopped and removed, not just disabled, so the camera is let go.
        // Switching video on again finds no video track and captures anew.
        if (m_localStream) {
            for (const RtcTrackPtr &track : m_localStream->videoTracks()) {
                m_localStream->removeTrack(track);
                track->stop();
            }
        }
        // During a screen share the local renderer shows the display stream, which must stay.
        if (!m_screenSharing)
            m_localRenderer->setSrcObject(nullptr);
    }
    co_await renegotiateAll();
    notifyListeners();
}

QCoro::Task<> VeluntCallMediaController::setScreenSharing(bool sharing)
{
    if (sharing == m_screenSharing)
        co_return;
    RtcTrackPtr outgoing;
    if (sharing) {
        const quint64 generation = m_generation;
        // The fields change only after the capture has succeeded: if it throws, sharing stays off
        // and the outgoing video is untouched.
        const RtcStreamPtr display
            = co_await whileAlive(this, m_engine->getDisplayMedia(screenConstraints()));
        if (generation != m_generation)
            stopStream(display);
        throwIfReleasedSince(generation);
        m_displayStream = display;
        m_screenSharing = true;
        // Reads m_displayStream and m_screenSharing, so both have to be set before it.
        outgoing = outgoingVideoTrack();
        m_localRenderer->setSrcObject(m_displayStream);
    } else {
        co_await stopDisplayCapture();
        m_screenSharing = false;
        m_localRenderer->setSrcObject(m_localStream);
        outgoing = m_videoEnabled ? localVideoTrack() : nullptr;
    }
    // The stream that goes with the track is chosen by m_screenSharing, which must therefore hold
    // its new value by now.
    co_await replaceOutgoingVideo(outgoing);
    co_await renegotiateAll();
    notifyListeners();
}

QCoro::Task<> VeluntCallMediaController::replaceOutgoingVideo(RtcTrackPtr track)
{
    // A copy, since peers may come and go during the waits; an id whose peer has gone gives null
    // and is passed over.
    const QStringList ids = m_peerOrder;
    for (const QString &id : ids) {
        if (const PeerPtr peer = m_peers.value(id))
            co_await syncSender(peer, QStringLiteral("video"), outgoingVideoStream(), track);
    }
}

QCoro::Task<> VeluntCallMediaController::renegotiateAll()
{
    const QStringList ids = m_peerOrder;
    for (const QString &id : ids) {
        const PeerPtr peer = m_peers.value(id);
        if (peer && offersTo(id))
            co_await negotiate(peer);
    }
}

QCoro::Task<> VeluntCallMediaController::stopDisplayCapture()
{
    // The field is emptied before the stream is stopped, so nothing finds a stopped display stream
    // in it.
    stopStream(std::exchange(m_displayStream, nullptr));
    co_return;
}

void VeluntCallMediaController::stopStream(const RtcStreamPtr &stream)
{
    if (!stream)
        return;
    for (const RtcTrackPtr &track : stream->tracks())
        track->stop();
    stream->dispose();
}

QCoro::Task<> VeluntCallMediaController::endCall(QString callId)
{
    // Ends only the call being served: an end for call "a" that arrives while "b" is running does
    // nothing.
    if (!m_call || m_call->id != callId)
        co_return;
    co_await release();
    notifyListeners();
}

QCoro::Task<> VeluntCallMediaController::release()
{
    // Raised before anything waits, so work in flight sees the release at its next check.
    ++m_generation;
    m_call.reset();
    m_sendSignal = nullptr;
    m_localUserId.reset();
    m_dedupe.clear();
    // The order and the slots are taken out together before the first wait, so the controller no
    // longer offers peers that are about to close, while the local copies keep them alive until
    // they are disposed of.
    const QStringList ids = std::exchange(m_peerOrder, {});
    const QHash<QString, PeerPtr> peers = std::exchange(m_peers, {});
    for (const PeerPtr &peer : peers)
        peer->released = true; // at once: the disposals below take turns
    for (const QString &id : ids)
        co_await disposePeer(peers.value(id));
    co_await stopDisplayCapture();
    stopStream(std::exchange(m_localStream, nullptr));
    if (m_renderersReady)
        m_localRenderer->setSrcObject(nullptr);
    m_audioMuted = m_videoEnabled = m_screenSharing = m_busy = false;
}

QCoro::Task<> VeluntCallMediaController::reset()
{
    m_lastError.reset();
    // Unlike endCall this ends whatever call is running. The error is cleared separately because
    // release() leaves it in place.
    co_await release();
    notifyListeners();
}

VeluntCallMediaController::~VeluntCallMediaController()
{
    dispose();
}

void VeluntCallMediaController::dispose()
{
    // The destructor comes here too, so a second call after an explicit dispose() must do nothing.
    if (std::exchange(m_disposed, true))
        return;
    release();
    stopNotifying();
}

QList<RtcVideoRenderer *> VeluntCallMediaController::remoteViews() const
{
    QList<RtcVideoRenderer *> views;
    // Follows m_peerOrder because a hash has no fixed order. Every id in it must have a slot in
    // m_peers: a missing one would give a null pointer here.
    for (const QString &id : m_peerOrder)
        views.append(m_peers.value(id)->renderer);
    return views;
}

QVariantList VeluntCallMediaController::remoteTiles() const
{
    QVariantList tiles;
    for (const QString &id : m_peerOrder) {
        const PeerPtr &peer = m_peers.value(id);
        tiles.append(QVariantMap {
            { QStringLiteral("renderer"), QVariant::fromValue(peer->renderer) },
            { QStringLiteral("mediaState"), mediaStateOf(peer->connection->connectionState()) } });
    }
    return tiles;
}

QString VeluntCallMediaController::mediaStateOf(const QString &connectionState)
{
    // Any other state, such as "new" or "disconnected", is shown as "connecting".
    if (connectionState == QLatin1String("connected") || connectionState == QLatin1String("failed"))
        return connectionState;
    return QStringLiteral("connecting");
}

// Sums up the peers by the worst of them, as the smallest index in the list. One connected peer
// (2) and one connecting (1) give 1, "connecting". Without peers the index stays 3, past the end,
// and the result is empty.
QString VeluntCallMediaController::mediaState() const
{
    const QStringList worstFirst
        = { QStringLiteral("failed"), QStringLiteral("connecting"), QStringLiteral("connected") };
    qsizetype worst = worstFirst.size();
    for (const QString &id : m_peerOrder) {
        const QString state = mediaStateOf(m_peers.value(id)->connection->connectionState());
        // indexOf cannot give -1 here, because mediaStateOf returns only the three listed words.
        worst = std::min(worst, worstFirst.indexOf(state));
    }
    return worst < worstFirst.size() ? worstFirst.at(worst) : QString();
}

// Only records the text: it neither releases the call nor notifies, which is left to the caller.
void VeluntCallMediaController::fail(const std::exception &error)
{
    m_lastError = errorText(error);
}
