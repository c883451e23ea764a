#include "services/gst_media.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QMutexLocker>

QByteArray rawAudioCaps()
{
    return QByteArrayLiteral("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

QByteArray rawVideoCaps()
{
    return QByteArrayLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
        .replace("%1", QByteArray::number(videoWidth))
        .replace("%2", QByteArray::number(videoHeight))
        .replace("%3", QByteArray::number(videoFps));
}

QVideoFrame videoFrameOf(GstSample *sample)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_YUV420P));
    if (frame.map(QVideoFrame::WriteOnly)) {
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? height : (height + 1) / 2;
            const int bytes = plane == 0 ? width : (width + 1) / 2;
            const auto *from
                = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
            const int fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane);
            for (int row = 0; row < rows; ++row)
                memcpy(frame.bits(plane) + row * frame.bytesPerLine(plane), from + row * fromStride,
                    size_t(bytes));
        }
        frame.unmap();
    }
    gst_video_frame_unmap(&source);
    return frame;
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
    if (!m_targets.contains(appsrc)) {
        gst_object_ref(appsrc);
        m_targets.insert(appsrc);
    }
}

void GstTrack::detach(GstElement *appsrc)
{
    QMutexLocker lock(&m_mutex);
    if (m_targets.remove(appsrc))
        gst_object_unref(appsrc);
}

void GstTrack::listen(GstElement *appsink)
{
    g_object_set(
        appsink, "emit-signals", TRUE, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
    g_signal_connect(appsink, "new-sample", G_CALLBACK(&GstTrack::onSample), this);
}

GstFlowReturn GstTrack::onSample(GstElement *sink, gpointer self)
{
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return GST_FLOW_OK;
    static_cast<GstTrack *>(self)->deliver(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Runs on a streaming thread.
void GstTrack::deliver(GstSample *sample)
{
    if (!m_deliverEnabled.load())
        return;
    {
        QMutexLocker lock(&m_mutex);
        for (GstElement *target : std::as_const(m_targets))
            gst_app_src_push_buffer(GST_APP_SRC(target), restamped(gst_sample_get_buffer(sample)));
    }
    if (kind() == QLatin1String("video")) {
        const QVideoFrame frame = videoFrameOf(sample);
        QMetaObject::invokeMethod(
            this, [this, frame] { Q_EMIT this->frame(frame); }, Qt::QueuedConnection);
    }
}

GstSender::GstSender(GstElement *appsrc)
    : m_appsrc(GST_ELEMENT(gst_object_ref(appsrc)))
{ }

GstSender::~GstSender()
{
    if (auto *track = dynamic_cast<GstTrack *>(m_track.get()))
        track->detach(m_appsrc);
    gst_object_unref(m_appsrc);
}

QCoro::Task<> GstSender::replaceTrack(RtcTrackPtr track)
{
    if (auto *old = dynamic_cast<GstTrack *>(m_track.get()))
        old->detach(m_appsrc);
    m_track = std::move(track);
    if (auto *next = dynamic_cast<GstTrack *>(m_track.get()))
        next->attach(m_appsrc);
    co_return;
}
