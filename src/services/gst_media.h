#pragma once

// The GStreamer pieces behind GstRtcEngine: capture tracks, the senders that
// feed a peer's appsrc, and remote tracks. Internal to the engine.

#include "services/rtc_engine.h"

#include <gst/gst.h>

#include <QMutex>
#include <QSet>

#include <atomic>

constexpr int videoWidth = 640;
constexpr int videoHeight = 360;
constexpr int videoFps = 24;

// Raw formats between capture and the peers' encoders.
QByteArray rawAudioCaps();
QByteArray rawVideoCaps();

// A picture of an I420 sample for a video sink.
QVideoFrame videoFrameOf(GstSample *sample);

// A track whose samples come from GStreamer: a local capture pipeline or a
// branch of a peer's receiving side. Samples go to every attached appsrc
// (while enabled) and, for video, to the views as frames on the Qt thread.
class GstTrack : public RtcMediaStreamTrack
{
public:
    GstTrack(QString kind, QString id, GstElement *pipeline = nullptr);
    ~GstTrack() override;

    void stop() override;
    void attach(GstElement *appsrc);
    void detach(GstElement *appsrc);
    // Connects an appsink's samples to this track (any thread).
    void listen(GstElement *appsink);

private:
    static GstFlowReturn onSample(GstElement *sink, gpointer self);
    void deliver(GstSample *sample);

    GstElement *m_pipeline = nullptr;
    QMutex m_mutex;
    QSet<GstElement *> m_targets;
    std::atomic<bool> m_deliverEnabled { true };
};

class GstSender : public RtcRtpSender
{
public:
    explicit GstSender(GstElement *appsrc);
    ~GstSender() override;
    RtcTrackPtr track() const override { return m_track; }
    QCoro::Task<> replaceTrack(RtcTrackPtr track) override;

private:
    GstElement *m_appsrc;
    RtcTrackPtr m_track;
};
