/*
 * Turns source descriptions into running GStreamer pipelines and hands them out as RTC streams and
 * connections. Both media requests go through capture(), which parses a description from
 * m_sources, hooks its appsinks to a GstTrack and sets the pipeline playing. GStreamer is
 * initialised on the way into each path that uses it, so callers need no setup call. Failures
 * leave as RtcEngineError, thrown to whoever awaits the task.
 */
#include "services/gst_rtc_engine.h"

#include "services/gst_peer_connection.h"

#include <QUuid>
#include <QtGlobal>

namespace {

// Started on first use, not with the engine: reading the plugin registry is
// work that the first frame of the window should not wait for.
void initGStreamer()
{
    // The language runs a static local's initialiser once, even when two threads arrive together;
    // later calls only pass the check.
    static const bool initialized = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(initialized);
}

bool deviceExists(const char *deviceClass)
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    // The null caps leave the device class as the only filter. The monitor is never started, so
    // asking for the devices probes them once, on the calling thread.
    gst_device_monitor_add_filter(monitor, deviceClass, nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    const bool found = devices != nullptr;
    // The caller owns both the list and a reference to each device. An empty list is a null
    // pointer, which is why found is just a null test.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return found;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

GstCaptureSources GstCaptureSources::testSources()
{
    GstCaptureSources sources;
    // is-live=true makes the test sources produce at clock speed, as a device does, instead of as
    // fast as the pipeline can take the data.
    sources.audio = QStringLiteral("audiotestsrc is-live=true wave=ticks");
    sources.video = QStringLiteral("videotestsrc is-live=true pattern=ball");
    sources.screen = QStringLiteral("videotestsrc is-live=true pattern=smpte");
    sources.audioOutput = QStringLiteral("fakesink sync=false");
    sources.assumeDevicesPresent = true;
    sources.loopbackOnly = true;
    return sources;
}

GstCaptureSources GstCaptureSources::forThisMachine()
{
    // Unset and empty count the same and give the struct's defaults, the real devices; any other
    // value, even "0", selects the test sources.
    if (qEnvironmentVariableIsEmpty("VELUNT_TEST_MEDIA"))
        return {};
    GstCaptureSources sources = testSources();
    // Heard where there is a speaker; candidates on every interface as usual.
    sources.audioOutput = defaultAudioOutput();
    sources.loopbackOnly = false;
    return sources;
}

GstRtcEngine::GstRtcEngine(GstCaptureSources sources)
    : m_sources(std::move(sources))
{ }

QCoro::Task<RtcConnectionPtr> GstRtcEngine::createPeerConnection(
    QJsonObject configuration, QJsonObject)
{
    initGStreamer();
    auto connection = std::make_shared<GstPeerConnection>(
        configuration, m_sources.audioOutput, m_sources.loopbackOnly);
    QString error;
    if (!connection->start(&error))
        throw RtcEngineError(error);
    co_return connection;
}

// One capture pipeline per track: the source, converted to the raw format the
// peers encode, into an appsink that feeds the senders; a video capture also
// shows its pictures in the preview, through a second appsink that may skip.
RtcTrackPtr GstRtcEngine::capture(const QString &kind, const QString &source)
{
    initGStreamer();
    const bool video = kind == QLatin1String("video");
    // For audio this reads "autoaudiosrc ! audioconvert ! audioresample ! caps ! appsink
    // name=out". For video the tee needs a queue in each branch, so that each runs on its own
    // thread. The preview's queue holds two buffers and drops old ones when full, so a slow
    // preview does not hold up the branch to the senders. arg() applies to the literals alone,
    // leaving any percent sign in source untouched.
    const QString description = source
        + (video ? QStringLiteral(" ! videoconvert ! videoscale ! videorate ! %1 ! tee name=split "
                                  "split. ! queue ! appsink name=out "
                                  "split. ! queue leaky=downstream max-size-buffers=2 ! "
                                  "videoconvert ! %2 ! appsink name=view")
                       .arg(QString::fromLatin1(rawVideoCaps()),
                           QString::fromLatin1(shownVideoCaps()))
                 : QStringLiteral(" ! audioconvert ! audioresample ! %1 ! appsink name=out")
                       .arg(QString::fromLatin1(rawAudioCaps())));
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // The parser can report an error and still return a partly built pipeline, so both are
    // released. The message is copied before the error that holds it is freed.
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        throw RtcEngineError(QStringLiteral("%1 capture failed: %2").arg(kind, text));
    }
    auto track = std::make_shared<GstTrack>(kind, newId(), pipeline);
    // Looking an element up by name returns a new reference, which is dropped once the track has
    // been given the element.
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    track->feedFrom(out);
    gst_object_unref(out);
    // Only the video description names a "view" element; for audio the lookup gives null and the
    // preview is skipped.
    if (GstElement *view = gst_bin_get_by_name(GST_BIN(pipeline), "view")) {
        track->displayFrom(view);
        gst_object_unref(view);
    }
    // Started last, so both appsinks are hooked up before the first buffer flows. Only an
    // immediate failure is caught here; a state change still in progress counts as started.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw RtcEngineError(QStringLiteral("%1 capture did not start").arg(kind));
    return track;
}

QCoro::Task<RtcStreamPtr> GstRtcEngine::getUserMedia(QJsonObject constraints)
{
    const bool audio = constraints.value(QStringLiteral("audio")).toBool();
    const QJsonValue video = constraints.value(QStringLiteral("video"));
    // Video may be asked for with true or with an object, even an empty one, whose contents are
    // not read. Audio takes only a plain true.
    const bool wantVideo = video.isObject() || video.toBool();
    // Both device checks come before any capture, so a missing camera is reported without the
    // microphone having been opened.
    if (audio && !hasCaptureDevice(QStringLiteral("audio")))
        throw RtcEngineError(QStringLiteral("no microphone found"));
    if (wantVideo && !hasCaptureDevice(QStringLiteral("video")))
        throw RtcEngineError(QStringLiteral("no camera found"));
    auto stream = std::make_shared<RtcMediaStream>(newId());
    if (audio)
        stream->addTrack(capture(QStringLiteral("audio"), m_sources.audio));
    if (wantVideo)
        stream->addTrack(capture(QStringLiteral("video"), m_sources.video));
    co_return stream;
}

QCoro::Task<RtcStreamPtr> GstRtcEngine::getDisplayMedia(QJsonObject)
{
    auto stream = std::make_shared<RtcMediaStream>(newId());
    stream->addTrack(capture(QStringLiteral("video"), m_sources.screen));
    co_return stream;
}

bool GstRtcEngine::hasCaptureDevice(const QString &kind) const
{
    if (m_sources.assumeDevicesPresent)
        return true;
    initGStreamer();
    // Every kind other than "audio" is looked up as a video source.
    return deviceExists(kind == QLatin1String("audio") ? "Audio/Source" : "Video/Source");
}
