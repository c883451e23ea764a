#pragma once

#include "core/store.h"
#include "core/while_alive.h"
#include "features/calls/call_records.h"
#include "features/calls/rtc_signal_rules.h"
#include "features/calls/task_gate.h"
#include "services/rtc_engine.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// What the platform answered to the capture permission requests.
struct VeluntCapturePermissionState
{
    bool microphone = false;
    bool camera = false; // granted, or not asked

    // Throws "microphone_permission_denied" or "camera_permission_denied".
    void throwIfDenied(bool video) const;
};

// One remote participant's connection and negotiation state.
struct VeluntPeerSlot
{
    QString remoteUserId;
    RtcConnectionPtr connection;
    RtcVideoRenderer *renderer = nullptr;
    QList<RtcIceCandidate> pendingCandidates;
    std::shared_ptr<TaskGate> queue; // the last enqueued task's end
    std::shared_ptr<RtcRtpSender> audioSender;
    std::shared_ptr<RtcRtpSender> videoSender;
    bool makingOffer = false;
    bool ignoreOffer = false;
    // Let go by the controller (or the controller is gone): tasks still
    // queued do not run.
    bool released = false;

    // Runs task after the previous one ended, whether it failed or not,
    // unless the peer was released meanwhile.
    QCoro::Task<> enqueue(std::function<QCoro::Task<>()> task);
};

using PeerPtr = std::shared_ptr<VeluntPeerSlot>;

// Turns call sessions into WebRTC media: local capture, one peer connection
// per other joined participant, perfect negotiation with fixed roles (the
// smaller user id offers and is impolite), and renderers for the views.
class VeluntCallMediaController : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The call media belongs to the call store")
    Q_PROPERTY(RtcVideoRenderer *localRenderer READ localRenderer CONSTANT)
    // One map a remote participant, in peer order: its "renderer" and "mediaState".
    Q_PROPERTY(QVariantList remoteTiles READ remoteTiles NOTIFY viewChanged)
    Q_PROPERTY(bool audioMuted READ audioMuted NOTIFY viewChanged)
    Q_PROPERTY(bool videoEnabled READ videoEnabled NOTIFY viewChanged)
    Q_PROPERTY(bool screenSharing READ screenSharing NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY viewChanged)

public:
    static constexpr qsizetype maxPendingCandidates = 128;

    using SendSignal = std::function<QCoro::Task<>(
        QString targetUserId, QString signalType, QJsonObject payload)>;
    using PermissionRequest = std::function<QCoro::Task<VeluntCapturePermissionState>(bool video)>;

    // Without a permission request the default one grants what the engine has
    // a device for.
    explicit VeluntCallMediaController(std::shared_ptr<RtcEngine> engine,
        PermissionRequest requestCapturePermissions = {}, QObject *parent = nullptr);
    // Disposes when that was not done: no peer or capture outlives the controller.
    ~VeluntCallMediaController() override;

    QCoro::Task<> syncCall(VeluntCallSession call, QString localUserId, QJsonObject iceConfig,
        bool preferVideo, bool audioMuted, SendSignal sendSignal);
    QCoro::Task<> handleSignal(VeluntCallSignal signal);
    QCoro::Task<> setAudioMuted(bool muted);
    QCoro::Task<> setVideoEnabled(bool enabled);
    QCoro::Task<> setScreenSharing(bool sharing);
    QCoro::Task<> endCall(QString callId);
    QCoro::Task<> release();
    // release() and the last error forgotten: the next user starts afresh.
    QCoro::Task<> reset();
    void dispose();

    RtcVideoRenderer *localRenderer() const { return m_localRenderer; }
    QList<RtcVideoRenderer *> remoteViews() const;
    QVariantList remoteTiles() const;
    // How the media of the call gets through: "connecting" (not yet, or lost
    // for now), "connected" or "failed" (no path was found). The call's is
    // the worst of its peers'; "" while there is no one to connect to.
    QString mediaState() const;
    static QString mediaStateOf(const QString &connectionState);
    bool audioMuted() const { return m_audioMuted; }
    bool videoEnabled() const { return m_videoEnabled; }
    bool screenSharing() const { return m_screenSharing; }
    bool busy() const { return m_busy; }
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    std::optional<VeluntCallSession> call() const { return m_call; }
    QJsonObject iceConfig() const { return m_iceConfig; }
    RtcStreamPtr localStream() const { return m_localStream; }
    RtcStreamPtr displayStream() const { return m_displayStream; }
    PeerPtr peer(const QString &remoteUserId) const { return m_peers.value(remoteUserId); }
    QStringList peerIds() const { return m_peerOrder; }

    static QJsonObject normalizeIceConfig(const QJsonObject &config);
    static QJsonObject cameraConstraints();
    static QJsonObject offerConstraints();

private:
    void throwIfReleasedSince(quint64 generation) const;
    void throwIfGone(const PeerPtr &peer) const;
    QCoro::Task<> ensureRenderers();
    QCoro::Task<> ensureLocalMedia(bool wantVideo);
    QCoro::Task<> captureMissingTracks(bool wantVideo);
    QCoro::Task<RtcStreamPtr> capture(bool audio, bool video);
    static void stopStream(const RtcStreamPtr &stream);
    void applyTrackStates();
    RtcTrackPtr localAudioTrack() const;
    RtcTrackPtr localVideoTrack() const;
    RtcTrackPtr outgoingVideoTrack() const;
    RtcStreamPtr outgoingVideoStream() const;
    QCoro::Task<> syncLocalTracks(PeerPtr peer);
    QCoro::Task<> syncSender(PeerPtr peer, QString kind, RtcStreamPtr stream, RtcTrackPtr track);
    QCoro::Task<> replaceOutgoingVideo(RtcTrackPtr track);
    QCoro::Task<> renegotiateAll();
    QCoro::Task<> stopDisplayCapture();

    // Negotiation (call_negotiation.cpp)
    QCoro::Task<PeerPtr> ensurePeer(QString remoteUserId);
    QCoro::Task<PeerPtr> createPeer(QString remoteUserId);
    void attachEvents(const PeerPtr &peer);
    QCoro::Task<> negotiate(PeerPtr peer);
    QCoro::Task<> send(QString targetUserId, QString signalType, QJsonObject payload);
    bool passesChecks(const VeluntCallSignal &signal);
    QCoro::Task<> runSignal(PeerPtr peer, QString signalType, QJsonObject payload);
    QCoro::Task<> acceptOffer(PeerPtr peer, QJsonObject payload);
    QCoro::Task<> acceptAnswer(PeerPtr peer, QJsonObject payload);
    QCoro::Task<> acceptCandidate(PeerPtr peer, QJsonObject payload);
    QCoro::Task<> flushPendingCandidates(PeerPtr peer);
    bool isPoliteTo(const QString &remoteUserId) const;
    bool offersTo(const QString &remoteUserId) const;
    QCoro::Task<> disposeMissingPeers(QSet<QString> keep);
    QCoro::Task<> disposePeer(PeerPtr peer);
    void fail(const std::exception &error);

    std::shared_ptr<RtcEngine> m_engine;
    PermissionRequest m_requestCapturePermissions;
    RtcVideoRenderer *m_localRenderer = nullptr;
    bool m_renderersReady = false;
    QHash<QString, PeerPtr> m_peers;
    QStringList m_peerOrder;
    QHash<QString, std::shared_ptr<TaskGate>> m_peerCreations;
    std::shared_ptr<TaskGate> m_captureInFlight;
    VeluntRtcSignalDedupe m_dedupe;
    RtcStreamPtr m_localStream;
    RtcStreamPtr m_displayStream;
    std::optional<VeluntCallSession> m_call;
    SendSignal m_sendSignal;
    QJsonObject m_iceConfig;
    std::optional<QString> m_localUserId;
    bool m_audioMuted = false;
    bool m_videoEnabled = false;
    bool m_screenSharing = false;
    bool m_busy = false;
    std::optional<QString> m_lastError;
    // Counts releases, so work that outlived a release does not bring a peer back.
    quint64 m_generation = 0;
    bool m_disposed = false;
};
