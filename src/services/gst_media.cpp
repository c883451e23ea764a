#include "services/gst_media.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QMutexLocker>

// deliver() pushes bare buffers without their caps, so the capture side and the appsrc must agree
// on this format beforehand.
QByteArray rawAudioCaps()
{
    return QByteArrayLiteral("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

// Gives "width=640,height=360,framerate=24/1" with the present constants.
QByteArray rawVideoCaps()
{
    return QByteArrayLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
        .replace("%1", QByteArray::number(videoWidth))
        .replace("%2", QByteArray::number(videoHeight))
        .replace("%3", QByteArray::number(videoFps));
}

QByteArray shownVideoCaps()
{
    return QByteArrayLiteral("video/x-raw,format=BGRx");
}

// BGRx in memory is what QImage calls RGB32 on a little-endian machine.
QImage pictureOf(GstSample *sample)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    const QImage picture(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, 0)),
        GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
        GST_VIDEO_FRAME_PLANE_STRIDE(&source, 0), QImage::Format_RGB32);
    QImage copy = picture.copy();
    gst_video_frame_unmap(&source);
    return copy;
}

namespace {

// A capture's times count from its own start, and a new capture starts at
// zero again: a peer that kept them would send a camera turned back on with
// times it has already passed, and the other side would drop every frame.
// So each peer stamps what it takes with its own clock (its appsrc has
// do-timestamp set); the copy shares the sample's memory.
GstBuffer *restamped(GstBuffer *buffer)
{
    GstBuffer *copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    return copy;
}

} // namespace

GstTrack::GstTrack(QString kind, QString id, GstElement *pipeline)
    : RtcMediaStreamTrack(std::move(kind), std::move(id))
    , m_pipeline(pipeline)
{
    // Streaming threads read this atomic copy instead of the base class's flag.
    connect(this, &RtcMediaStreamTrack::enabledChanged, this,
        [this](bool enabled) { m_deliverEnabled.store(enabled); });
}

GstTrack::~GstTrack()
{
    GstTrack::stop();
}

void GstTrack::stop()
{
    if (m_pipeline) {
        // Done before taking the mutex: going to NULL waits for streaming threads, and one of them
        // may be waiting for that mutex in deliver(). The null pointer afterwards makes a second
        // stop harmless.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    QMutexLocker lock(&m_mutex);
    for (GstElement *target : std::as_const(m_targets))
        gst_object_unref(target);
    m_targets.clear();
    lock.unlock();
    RtcMediaStreamTrack::stop();
}

void GstTrack::attach(GstElement *appsrc)
{
    QMutexLocker lock(&m_mutex);
    // One reference is held per target, so attaching twice must not take a second one.
    if (!m_targets.contains(appsrc)) {
        gst_object_ref(appsrc);
        m_targets.insert(appsrc);
    }
}

void GstTrack::detach(GstElement *appsrc)
{
    // Pushing happens under the same mutex, so once this returns no push to the appsrc is running.
    QMutexLocker lock(&m_mutex);
    if (m_targets.remove(appsrc))
        gst_object_unref(appsrc);
}

namespace {

void connectSamples(GstElement *appsink, GCallback onSample, gpointer track)
{
    g_object_set(
        appsink, "emit-signals", TRUE, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
    g_signal_connect(appsink, "new-sample", onSample, track);
}

} // namespace

void GstTrack::feedFrom(GstElement *appsink)
{
    connectSamples(appsink, G_CALLBACK(&GstTrack::onSample<&GstTrack::feed>), this);
}

void GstTrack::displayFrom(GstElement *appsink)
{
    connectSamples(appsink, G_CALLBACK(&GstTrack::onSample<&GstTrack::display>), this);
}

template <void (GstTrack::*use)(GstSample *)>
GstFlowReturn GstTrack::onSample(GstElement *sink, gpointer self)
{
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return GST_FLOW_OK;
    (static_cast<GstTrack *>(self)->*use)(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Runs on a streaming thread.
void GstTrack::feed(GstSample *sample)
{
    if (!m_deliverEnabled.load())
        return;
    QMutexLocker lock(&m_mutex);
    for (GstElement *target : std::as_const(m_targets))
        gst_app_src_push_buffer(GST_APP_SRC(target), restamped(gst_sample_get_buffer(sample)));
}

// Runs on a streaming thread.
void GstTrack::display(GstSample *sample)
{
    if (!m_deliverEnabled.load())
        return;
    QImage picture = pictureOf(sample);
    if (picture.isNull())
        return;
    QMutexLocker lock(&m_pictureMutex);
    m_pendingPicture = std::move(picture);
    if (std::exchange(m_pictureQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMutexLocker taken(&m_pictureMutex);
            const QImage newest = std::exchange(m_pendingPicture, QImage());
            m_pictureQueued = false;
            taken.unlock();
            Q_EMIT frame(newest);
        },
        Qt::QueuedConnection);
}

GstSender::GstSender(GstElement *appsrc)
    : m_appsrc(GST_ELEMENT(gst_object_ref(appsrc)))
{ }

GstSender::~GstSender()
{
    // Without this the track would keep feeding an appsrc that no longer has a sender.
    if (auto *track = dynamic_cast<GstTrack *>(m_track.get()))
        track->detach(m_appsrc);
    gst_object_unref(m_appsrc);
}

QCoro::Task<> GstSender::replaceTrack(RtcTrackPtr track)
{
    auto *old = dynamic_cast<GstTrack *>(m_track.get());
    if (old)
        old->detach(m_appsrc);
    m_track = std::move(track);
    if (auto *next = dynamic_cast<GstTrack *>(m_track.get()))
        next->attach(m_appsrc);
    else if (old)
        sendBlackPicture();
    co_return;
}

// A camera that goes away leaves the other side a black picture rather than
// its last frame, which would look like a call that froze. Two, in case the
// first is lost on the way.
void GstSender::sendBlackPicture()
{
    GstCaps *caps = gst_app_src_get_caps(GST_APP_SRC(m_appsrc));
    GstVideoInfo info;
    const bool video = caps && gst_video_info_from_caps(&info, caps);
    if (caps)
        gst_caps_unref(caps);
    if (!video || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
        return;
    for (int copy = 0; copy < 2; ++copy) {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE)) {
            // Black in I420: luma 16, both chroma planes at their middle.
            for (guint plane = 0; plane < 3; ++plane) {
                memset(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane), plane == 0 ? 16 : 128,
                    size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane))
                        * size_t(GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane)));
            }
            gst_video_frame_unmap(&frame);
        }
        gst_app_src_push_buffer(GST_APP_SRC(m_appsrc), buffer);
    }
}
