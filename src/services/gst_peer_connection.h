/*
 * Declares one call connection as a webrtcbin pipeline, plus the small object that carries a
 * promise's reply over to the Qt thread. The public methods are coroutines around webrtcbin
 * signals, which the private helpers take by name. GST_USE_UNSTABLE_API has to be defined before
 * the webrtc header is included, because that header warns without it.
 */
#pragma once

#include "services/gst_media.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QJsonObject>

// Hands a GstPromise's reply from a GStreamer thread to the Qt thread.
class GstPromiseBridge : public QObject
{
    Q_OBJECT

public:
    // Frees the reply if it is still held here; code that takes the structure for itself must null
    // the pointer first, or it is freed twice.
    ~GstPromiseBridge() override
    {
        if (reply)
            gst_structure_free(reply);
    }
    // Kept apart from reply, since a null reply alone cannot tell a pending promise from one that
    // gave nothing.
    bool settled = false;
    GstStructure *reply = nullptr; // owned; null when the promise gave none

Q_SIGNALS:
    void done();
};

// One RTCPeerConnection on webrtcbin. Every webrtcbin callback arrives on a
// GStreamer thread and is handed to the Qt thread before anything is touched.
class GstPeerConnection : public RtcPeerConnection
{
    Q_OBJECT

public:
    GstPeerConnection(
        const QJsonObject &configuration, const QString &audioOutput, bool loopbackOnly);
    ~GstPeerConnection() override;

    // GstRtcEngine::createPeerConnection calls this right after construction and turns false into
    // an RtcEngineError carrying the text in error, so a connection is handed out only once this
    // has succeeded.
    bool start(QString *error);

    QCoro::Task<RtcSessionDescription> createOffer(QJsonObject constraints) override;
    QCoro::Task<RtcSessionDescription> createAnswer(QJsonObject constraints) override;
    QCoro::Task<> setLocalDescription(RtcSessionDescription description) override;
    QCoro::Task<> setRemoteDescription(RtcSessionDescription description) override;
    std::optional<RtcSessionDescription> localDescription() const override;
    std::optional<RtcSessionDescription> remoteDescription() const override;
    std::optional<QString> signalingState() const override;
    QString connectionState() const override { return m_connectionState; }
    QCoro::Task<> addCandidate(RtcIceCandidate candidate) override;
    QCoro::Task<std::shared_ptr<RtcRtpSender>> addTrack(
        RtcTrackPtr track, RtcStreamPtr stream) override;
    QCoro::Task<> close() override;

private:
    QCoro::Task<GstStructure *> runPromise(
        const char *signal, GstWebRTCSessionDescription *description);
    QCoro::Task<RtcSessionDescription> create(const char *signal, const char *field);
    QCoro::Task<> apply(const char *signal, RtcSessionDescription description);
    std::optional<RtcSessionDescription> readDescription(const char *property) const;
    void fixTransceiverCodecs();
    void onRemotePad(GstPad *pad);
    void linkDecoded(GstPad *pad);
    void announceTrack(const QString &kind, const std::shared_ptr<GstTrack> &track);

    // GObject signals call plain C functions, so these are static and get the object back through
    // self, the pointer given when connecting.
    static void onIceCandidate(GstElement *, guint index, gchar *candidate, gpointer self);
    static void onConnectionState(GstElement *, GParamSpec *, gpointer self);
    static void onPadAdded(GstElement *, GstPad *pad, gpointer self);
    static void onDecodedPad(GstElement *, GstPad *pad, gpointer self);

    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_audioSource = nullptr;
    GstElement *m_videoSource = nullptr;
    QString m_audioOutput;
    bool m_loopbackOnly = false;
    QString m_stunServer;
    // Until a change is stored here, connectionState() reports "new", the first state in the
    // WebRTC standard.
    QString m_connectionState = QStringLiteral("new");
    RtcStreamPtr m_remoteStream;
    std::shared_ptr<RtcRtpSender> m_audioSender;
    std::shared_ptr<RtcRtpSender> m_videoSender;
};
