/*
 * FakeRtcEngine hands out FakePeerConnection objects and in-memory streams, and keeps the
 * connections and the microphone and camera tracks for a test to inspect. A connection moves
 * between stable, have-local-offer and have-remote-offer as descriptions are set, and throws
 * RtcEngineError for a step its state does not allow. Nothing here links two connections, so
 * descriptions and candidates have to be carried from one to the other from outside. The gate for
 * offers and the ICE outcome are copied from the engine when a connection is made; changing them
 * on the engine later affects only later connections.
 */
#pragma once

// An engine without media for the call logic's tests: descriptions follow the
// W3C signalling states, every step yields to the event loop once (so
// concurrent callers really interleave), and everything asked is recorded.
// A test can hold offers or captures at a gate to act while they are under way.
// Like a real engine, an operation under way keeps its engine or connection
// alive: a state destroyed meanwhile leaves no step to run on freed memory.

#include "features/calls/task_gate.h"
#include "services/rtc_engine.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <memory>

inline QCoro::Task<> yieldOnce()
{
    // The timer lives in the coroutine frame, so it survives the suspension. It must be started
    // before it is awaited, or no timeout would come to resume the caller.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
}

class FakeSender : public RtcRtpSender
{
public:
    explicit FakeSender(RtcTrackPtr track)
        : m_track(std::move(track))
    { }
    RtcTrackPtr track() const override { return m_track; }
    QCoro::Task<> replaceTrack(RtcTrackPtr track) override
    {
        // Takes effect without yielding. The count rises even when the same track or a null one is
        // put in.
        m_track = std::move(track);
        ++replacements;
        co_return;
    }
    int replacements = 0;

private:
    RtcTrackPtr m_track;
};

// Waits at the gate while there is one, counting the waits.
inline QCoro::Task<> passGate(std::shared_ptr<TaskGate> gate, int &held)
{
    // The gate is held by value, so it stays alive if the test resets its own pointer. The counter
    // is a reference, so its owner must outlive the wait.
    if (!gate)
        co_return;
    // Counted before waiting, so a test can poll the counter and know that the caller has reached
    // the gate.
    ++held;
    co_await TaskGate::wait(gate);
}

// One side of a call. The offering side goes from stable to have-local-offer with its own offer
// and back to stable with the remote answer; the answering side goes through have-remote-offer
// instead. The return to stable through an answer is what connects or fails the connection.
class FakePeerConnection : public RtcPeerConnection,
                           public std::enable_shared_from_this<FakePeerConnection>
{
public:
    std::shared_ptr<TaskGate> holdOffers;
    int heldOffers = 0;
    bool rollbackSupported = true;
    // ICE finds no path once negotiated, as between two hosts behind NATs
    // without a relay; on loopback a real engine always finds one.
    bool iceFails = false;
    QList<RtcIceCandidate> addedCandidates;
    QList<std::shared_ptr<FakeSender>> senders;
    // Rises only for accepted descriptions; one that throws is not counted.
    int remoteDescriptionsSet = 0;
    bool closed = false;

    QCoro::Task<RtcSessionDescription> createOffer(QJsonObject) override
    {
        // Must be taken before the first suspension. Locking the weak pointer gives null for an
        // object no shared_ptr owns, where shared_from_this() would throw.
        const auto keepAlive = weak_from_this().lock();
        co_await passGate(holdOffers, heldOffers);
        co_await yieldOnce();
        // The serial is taken after the gate and the yield, so offers are numbered in the order
        // they finish. Creating an offer leaves the signalling state alone.
        co_return RtcSessionDescription { QStringLiteral("offer"),
            QStringLiteral("v=0 offer %1").arg(++m_serial) };
    }
    QCoro::Task<RtcSessionDescription> createAnswer(QJsonObject) override
    {
        const auto keepAlive = weak_from_this().lock();
        co_await yieldOnce();
        // Checked after the yield, so a state change made meanwhile counts.
        if (m_state != QLatin1String("have-remote-offer"))
            throw RtcEngineError(QStringLiteral("no remote offer to answer"));
        co_return RtcSessionDescription { QStringLiteral("answer"),
            QStringLiteral("v=0 answer %1").arg(++m_serial) };
    }
    QCoro::Task<> setLocalDescription(RtcSessionDescription description) override
    {
        const auto keepAlive = weak_from_this().lock();
        co_await yieldOnce();
        const QString type = description.type;
        // A rollback drops the local offer and returns early: it neither connects nor gathers a
        // candidate.
        if (type == QLatin1String("rollback")) {
            if (!rollbackSupported || m_state != QLatin1String("have-local-offer"))
                throw RtcEngineError(QStringLiteral("rollback failed"));
            m_state = QStringLiteral("stable");
            m_local.reset();
            co_return;
        }
        // A second offer in have-local-offer is accepted and replaces the first.
        if (type == QLatin1String("offer")
            && (m_state == QLatin1String("stable") || m_state == QLatin1String("have-local-offer")))
            m_state = QStringLiteral("have-local-offer");
        else if (type == QLatin1String("answer") && m_state == QLatin1String("have-remote-offer"))
            m_state = QStringLiteral("stable");
        else
            throw RtcEngineError(QStringLiteral("local %1 in state %2").arg(type, m_state));
        m_local = description;
        // True here only after a local answer; a local offer still waits for the remote side.
        if (m_state == QLatin1String("stable"))
            connectOrFail();
        // Gathering starts after the description is set, as in a real engine.
        const RtcIceCandidate gathered {
            QStringLiteral("candidate:%1 1 udp 1 127.0.0.1 9 typ host").arg(m_serial),
            QStringLiteral("0"), 0
        };
        // With this as the context object, Qt drops the pending call if the connection is
        // destroyed first.
        QTimer::singleShot(0, this, [this, gathered] { Q_EMIT iceCandidate(gathered); });
    }
    QCoro::Task<> setRemoteDescription(RtcSessionDescription description) override
    {
        const auto keepAlive = weak_from_this().lock();
        co_await yieldOnce();
        const QString type = description.type;
        // A remote offer is taken only in stable. When both sides have offered, the local offer
        // must be rolled back first, or this throws.
        if (type == QLatin1String("offer") && m_state == QLatin1String("stable"))
            m_state = QStringLiteral("have-remote-offer");
        else if (type == QLatin1String("answer") && m_state == QLatin1String("have-local-offer"))
            m_state = QStringLiteral("stable");
        else
            throw RtcEngineError(QStringLiteral("remote %1 in state %2").arg(type, m_state));
        m_remote = description;
        ++remoteDescriptionsSet;
        // An answer completes the negotiation, while an offer announces the remote stream.
        if (m_state == QLatin1String("stable"))
            connectOrFail();
        else
            Q_EMIT track({ m_remoteStream });
    }
    std::optional<RtcSessionDescription> localDescription() const override { return m_local; }
    std::optional<RtcSessionDescription> remoteDescription() const override { return m_remote; }
    std::optional<QString> signalingState() const override { return m_state; }
    QString connectionState() const override { return m_connection; }
    QCoro::Task<> addCandidate(RtcIceCandidate candidate) override
    {
        const auto keepAlive = weak_from_this().lock();
        co_await yieldOnce();
        // Callers have to keep early candidates back until a remote description is set.
        if (!m_remote)
            throw RtcEngineError(QStringLiteral("candidate before a remote description"));
        addedCandidates.append(candidate);
    }
    QCoro::Task<std::shared_ptr<RtcRtpSender>> addTrack(RtcTrackPtr track, RtcStreamPtr) override
    {
        auto sender = std::make_shared<FakeSender>(track);
        senders.append(sender);
        co_return sender;
    }
    QCoro::Task<> close() override
    {
        // The state changes without emitting connectionStateChanged.
        closed = true;
        m_connection = QStringLiteral("closed");
        co_return;
    }

    // Puts this side into have-local-offer as if it had offered itself.
    void pretendOwnOffer()
    {
        // Stages colliding offers without createOffer(): no candidate is gathered and the serial
        // stays as it was.
        m_state = QStringLiteral("have-local-offer");
        m_local = RtcSessionDescription { QStringLiteral("offer"), QStringLiteral("v=0 own") };
    }

private:
    // Negotiated: ICE finds a path, or found none.
    void connectOrFail()
    {
        // Only the first negotiation decides the outcome. Later ones emit nothing, and a closed
        // connection stays closed.
        if (m_connection != QLatin1String("new"))
            return;
        m_connection = iceFails ? QStringLiteral("failed") : QStringLiteral("connected");
        Q_EMIT connectionStateChanged(m_connection);
    }

    QString m_state = QStringLiteral("stable");
    QString m_connection = QStringLiteral("new");
    std::optional<RtcSessionDescription> m_local;
    std::optional<RtcSessionDescription> m_remote;
    // Made once, so every remote offer announces the same stream object.
    RtcStreamPtr m_remoteStream = std::make_shared<RtcMediaStream>(QStringLiteral("remote"));
    // Shared by offers and answers, so an offer numbered 1 can be followed by an answer numbered
    // 2.
    int m_serial = 0;
};

class FakeRtcEngine : public RtcEngine, public std::enable_shared_from_this<FakeRtcEngine>
{
public:
    // These two flags only steer hasCaptureDevice(); getUserMedia() does not consult them.
    bool hasMicrophone = true;
    bool hasCamera = true;
    // Given to each new connection.
    std::shared_ptr<TaskGate> holdOffers;
    bool iceFails = false;
    std::shared_ptr<TaskGate> holdCaptures;
    int heldCaptures = 0;
    // Microphone and camera tracks only; a screen track is not added.
    QList<RtcTrackPtr> capturedTracks;
    int userMediaRequests = 0;
    int displayMediaRequests = 0;
    QList<std::shared_ptr<FakePeerConnection>> connections;

    QCoro::Task<RtcConnectionPtr> createPeerConnection(QJsonObject, QJsonObject) override
    {
        const auto keepAlive = weak_from_this().lock();
        co_await yieldOnce();
        auto connection = std::make_shared<FakePeerConnection>();
        connection->holdOffers = holdOffers;
        connection->iceFails = iceFails;
        connections.append(connection);
        co_return connection;
    }
    QCoro::Task<RtcStreamPtr> getUserMedia(QJsonObject constraints) override
    {
        const auto keepAlive = weak_from_this().lock();
        // Counted before the gate, so a capture still held there is already included.
        ++userMediaRequests;
        co_await passGate(holdCaptures, heldCaptures);
        co_await yieldOnce();
        auto stream = std::make_shared<RtcMediaStream>(QStringLiteral("local"));
        if (constraints.value(QStringLiteral("audio")).toBool())
            stream->addTrack(std::make_shared<RtcMediaStreamTrack>(
                QStringLiteral("audio"), QStringLiteral("mic%1").arg(userMediaRequests)));
        // Audio is asked for with a plain true, but video with an object of constraints; "video":
        // true would add no camera track.
        if (constraints.value(QStringLiteral("video")).isObject())
            stream->addTrack(std::make_shared<RtcMediaStreamTrack>(
                QStringLiteral("video"), QStringLiteral("cam%1").arg(userMediaRequests)));
        capturedTracks.append(stream->tracks());
        co_return stream;
    }
    QCoro::Task<RtcStreamPtr> getDisplayMedia(QJsonObject) override
    {
        // Screen capture passes no gate and does not yield.
        ++displayMediaRequests;
        auto stream = std::make_shared<RtcMediaStream>(QStringLiteral("screen"));
        stream->addTrack(std::make_shared<RtcMediaStreamTrack>(
            QStringLiteral("video"), QStringLiteral("screen")));
        co_return stream;
    }
    bool hasCaptureDevice(const QString &kind) const override
    {
        // Any kind other than "audio" is answered as the camera.
        return kind == QLatin1String("audio") ? hasMicrophone : hasCamera;
    }
};
