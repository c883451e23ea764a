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

// Raw formats between capture and the peers' encoders, and of pictures shown.
QByteArray rawAudioCaps();
QByteArray rawVideoCaps();
QByteArray shownVideoCaps();

// A picture of a BGRx sample.
QImage pictureOf(GstSample *sample);

// A track whose samples come from GStreamer: a local capture pipeline or a
// branch of a peer's receiving side. While enabled, the samples of its feed
// go to every attached appsrc and the pictures of its display to the views,
// on the Qt thread.
class GstTrack : public RtcMediaStreamTrack
{
public:
    GstTrack(QString kind, QString id, GstElement *pipeline = nullptr);
    ~GstTrack() override;

    void stop() override;
    void attach(GstElement *appsrc);
    void detach(GstElement *appsrc);
    // Connects an appsink whose samples go to the attached appsrcs (any thread).
    void feedFrom(GstElement *appsink);
    // Connects an appsink of shownVideoCaps() whose pictures the views show.
    void displayFrom(GstElement *appsink);

private:
    // An appsink's "new-sample": the sample goes to use, on the streaming thread.
    template <void (GstTrack::*use)(GstSample *)>
    static GstFlowReturn onSample(GstElement *sink, gpointer self);
    void feed(GstSample *sample);
    void display(GstSample *sample);

    GstElement *m_pipeline = nullptr;
    QMutex m_mutex;
    QSet<GstElement *> m_targets;
    std::atomic<bool> m_deliverEnabled { true };
    // The newest picture not yet handed to the Qt thread; at most one hand-over
    // is queued, so a slow view skips pictures instead of falling behind.
    QMutex m_pictureMutex;
    QImage m_pendingPicture;
    bool m_pictureQueued = false;
};

class GstSender : public RtcRtpSender
{
public:
    explicit GstSender(GstElement *appsrc);
    ~GstSender() override;
    RtcTrackPtr track() const override { return m_track; }
    QCoro::Task<> replaceTrack(RtcTrackPtr track) override;

private:
    void sendBlackPicture();

    GstElement *m_appsrc;
    RtcTrackPtr m_track;
};
