#pragma once

#include "services/rtc_engine.h"

#include <QString>

#include <memory>

// Where captured media comes from, as GStreamer source descriptions, and where
// remote audio goes. Tests use videotestsrc and audiotestsrc here.
struct GstCaptureSources
{
    QString audio = QStringLiteral("autoaudiosrc");
    QString video = QStringLiteral("autovideosrc");
    QString screen = QStringLiteral("ximagesrc use-damage=false");
    QString audioOutput = defaultAudioOutput();
    // Test sources always exist; real devices are looked up.
    bool assumeDevicesPresent = false;
    // Gather host candidates on 127.0.0.1 only (tests on one machine).
    bool loopbackOnly = false;

    static QString defaultAudioOutput() { return QStringLiteral("autoaudiosink"); }
    static GstCaptureSources testSources();
    // The machine's devices, or a test picture and tone when VELUNT_TEST_MEDIA
    // is set, for trying calls where there is no camera or microphone.
    static GstCaptureSources forThisMachine();
};

// The engine on GStreamer's webrtcbin. Each peer connection is a pipeline with
// fixed sendrecv audio (Opus) and video (VP8) transceivers; local tracks are
// capture pipelines that feed every sender they are attached to, so replacing
// or disabling a track never changes a transceiver's direction.
class GstRtcEngine : public RtcEngine
{
public:
    explicit GstRtcEngine(GstCaptureSources sources = {});

    QCoro::Task<RtcConnectionPtr> createPeerConnection(
        QJsonObject configuration, QJsonObject constraints) override;
    QCoro::Task<RtcStreamPtr> getUserMedia(QJsonObject constraints) override;
    QCoro::Task<RtcStreamPtr> getDisplayMedia(QJsonObject constraints) override;
    bool hasCaptureDevice(const QString &kind) const override;

private:
    RtcTrackPtr capture(const QString &kind, const QString &source);

    GstCaptureSources m_sources;
};
