#pragma once

#include "services/errors.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The WebRTC engine behind calls, shaped after the W3C interfaces (peer
// connection, streams, tracks, senders, user and display media) so the call
// logic reads like the standard and runs against a fake in tests. Every
// method and signal is used on the Qt thread only.

struct RtcSessionDescription
{
    QString type; // "offer", "answer" or "rollback"
    QString sdp;
};

struct RtcIceCandidate
{
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

// One audio or video source. A disabled track sends silence or black; a
// stopped track has released its device.
class RtcMediaStreamTrack : public QObject
{
    Q_OBJECT

public:
    RtcMediaStreamTrack(QString kind, QString id);

    QString kind() const { return m_kind; }
    QString id() const { return m_id; }
    bool enabled() const { return m_enabled; }
    bool stopped() const { return m_stopped; }
    virtual void setEnabled(bool enabled);
    virtual void stop();

Q_SIGNALS:
    // The newest picture of a video track, as captured or decoded; pictures
    // that arrive faster than the Qt thread takes them are skipped.
    void frame(const QImage &picture);
    void enabledChanged(bool enabled);
    void stoppedChanged();

private:
    QString m_kind;
    QString m_id;
    bool m_enabled = true;
    bool m_stopped = false;
};

using RtcTrackPtr = std::shared_ptr<RtcMediaStreamTrack>;

class RtcMediaStream : public QObject
{
    Q_OBJECT

public:
    explicit RtcMediaStream(QString id);

    QString id() const { return m_id; }
    QList<RtcTrackPtr> audioTracks() const { return tracksOf(QStringLiteral("audio")); }
    QList<RtcTrackPtr> videoTracks() const { return tracksOf(QStringLiteral("video")); }
    QList<RtcTrackPtr> tracks() const { return m_tracks; }
    void addTrack(const RtcTrackPtr &track);
    void removeTrack(const RtcTrackPtr &track);
    // Lets go of the tracks; capture stops only when a track is stopped.
    virtual void dispose();

Q_SIGNALS:
    void tracksChanged();

private:
    QList<RtcTrackPtr> tracksOf(const QString &kind) const;

    QString m_id;
    QList<RtcTrackPtr> m_tracks;
};

using RtcStreamPtr = std::shared_ptr<RtcMediaStream>;

// Sends one track to the other side; replaceTrack(nullptr) sends nothing.
class RtcRtpSender
{
public:
    virtual ~RtcRtpSender() = default;
    virtual RtcTrackPtr track() const = 0;
    virtual QCoro::Task<> replaceTrack(RtcTrackPtr track) = 0;
};

class RtcPeerConnection : public QObject
{
    Q_OBJECT

public:
    virtual QCoro::Task<RtcSessionDescription> createOffer(QJsonObject constraints) = 0;
    virtual QCoro::Task<RtcSessionDescription> createAnswer(QJsonObject constraints) = 0;
    virtual QCoro::Task<> setLocalDescription(RtcSessionDescription description) = 0;
    virtual QCoro::Task<> setRemoteDescription(RtcSessionDescription description) = 0;
    virtual std::optional<RtcSessionDescription> localDescription() const = 0;
    virtual std::optional<RtcSessionDescription> remoteDescription() const = 0;
    // "stable", "have-local-offer", "have-remote-offer", … or nothing when unknown.
    virtual std::optional<QString> signalingState() const = 0;
    // "new", "connecting", "connected", "disconnected", "failed" or "closed".
    virtual QString connectionState() const = 0;
    virtual QCoro::Task<> addCandidate(RtcIceCandidate candidate) = 0;
    virtual QCoro::Task<std::shared_ptr<RtcRtpSender>> addTrack(
        RtcTrackPtr track, RtcStreamPtr stream)
        = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> dispose() { co_return; }

Q_SIGNALS:
    void iceCandidate(const RtcIceCandidate &candidate);
    // The remote side's streams of a track that arrived.
    void track(const QList<RtcStreamPtr> &streams);
    void connectionStateChanged(const QString &state);
};

using RtcConnectionPtr = std::shared_ptr<RtcPeerConnection>;

// A failure inside the engine (a pipeline, a description it could not apply);
// its text form is the engine's message.
class RtcEngineError : public VeluntError
{
public:
    using VeluntError::VeluntError;
};

class RtcEngine
{
public:
    virtual ~RtcEngine() = default;
    virtual QCoro::Task<RtcConnectionPtr> createPeerConnection(
        QJsonObject configuration, QJsonObject constraints)
        = 0;
    // {"audio": bool, "video": false or the camera constraints}.
    virtual QCoro::Task<RtcStreamPtr> getUserMedia(QJsonObject constraints) = 0;
    virtual QCoro::Task<RtcStreamPtr> getDisplayMedia(QJsonObject constraints) = 0;
    // Whether a capture device of the kind ("audio", "video") is present.
    virtual bool hasCaptureDevice(const QString &kind) const = 0;
};

// Keeps the newest picture of a stream's first video track for a view
// (QML: RtcVideoView { renderer: … }).
class RtcVideoRenderer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Renderers belong to the call media")
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)

public:
    using QObject::QObject;

    QCoro::Task<> initialize();
    bool initialized() const { return m_initialized; }
    RtcStreamPtr srcObject() const { return m_stream; }
    void setSrcObject(const RtcStreamPtr &stream);
    QCoro::Task<> dispose();

    bool hasVideo() const { return m_track != nullptr; }
    // The picture to show now; null without video.
    QImage currentFrame() const { return m_current; }
    qint64 frameCount() const { return m_frames; }

Q_SIGNALS:
    void hasVideoChanged();
    void frameChanged();

private:
    void bindFirstVideoTrack();
    void show(const QImage &picture);

    bool m_initialized = false;
    RtcStreamPtr m_stream;
    RtcTrackPtr m_track;
    QImage m_current;
    QMetaObject::Connection m_streamConnection;
    QMetaObject::Connection m_frameConnection;
    qint64 m_frames = 0;
};
