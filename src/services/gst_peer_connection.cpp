/*
 * Runs one WebRTC call over a GStreamer pipeline built around webrtcbin, with one Opus and one VP8
 * sending branch. start() must succeed before the other calls, which use the webrtcbin element and
 * the two senders without checking for them. Offers, answers and descriptions go through
 * runPromise(), which turns a GStreamer promise into an awaitable reply. Received pads are decoded
 * and linked on GStreamer's threads: audio plays straight to the output, while video becomes a
 * GstTrack in the remote stream. Candidates, state changes and new tracks reach the Qt side as
 * queued calls, so the signals fire on this object's thread.
 */
#include "services/gst_peer_connection.h"

#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>

#include <QCoroSignal>
#include <QJsonArray>
#include <QUuid>

namespace {

// The payload numbers must match the payloaders in start(): 111 here with rtpopuspay pt=111, and
// 96 below with rtpvp8pay pt=96.
const char *audioCodecCaps
    = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";
const char *videoCodecCaps
    = "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000";

QString signalingStateName(GstWebRTCSignalingState state)
{
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_STABLE: return QStringLiteral("stable");
    case GST_WEBRTC_SIGNALING_STATE_CLOSED: return QStringLiteral("closed");
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER: return QStringLiteral("have-local-offer");
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER: return QStringLiteral("have-remote-offer");
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
        return QStringLiteral("have-local-pranswer");
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
        return QStringLiteral("have-remote-pranswer");
    }
    // Reached only for a value outside the cases above.
    return QStringLiteral("stable");
}

QString connectionStateName(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return QStringLiteral("closed");
    }
    return QStringLiteral("new");
}

// The first "stun:" address of the configuration's servers, as webrtcbin takes it.
QString stunServerOf(const QJsonObject &configuration)
{
    for (const QJsonValue &server : configuration.value(QStringLiteral("iceServers")).toArray()) {
        QJsonValue urls = server.toObject().value(QStringLiteral("urls"));
        const QJsonArray list = urls.isArray() ? urls.toArray() : QJsonArray { urls };
        for (const QJsonValue &url : list) {
            if (url.toString().startsWith(QLatin1String("stun:")))
                return QStringLiteral("stun://") + url.toString().mid(5);
        }
    }
    return {};
}

QString sendBranch(const char *name, const QByteArray &rawCaps, const char *encode)
{
    // The closing "webrtc. " links the branch to the element of that name, and its trailing blank
    // lets branches be joined end to end. do-timestamp is needed because GstTrack clears the times
    // of the buffers it pushes.
    return QStringLiteral("appsrc name=%1 is-live=true format=time do-timestamp=true caps=\"%2\" "
                          "! queue ! %3 ! webrtc. ")
        .arg(QLatin1String(name), QString::fromLatin1(rawCaps), QLatin1String(encode));
}

} // namespace

// Only stores settings; no GStreamer object exists until start(). The remote stream is made here
// so that received tracks join the same one.
GstPeerConnection::GstPeerConnection(
    const QJsonObject &configuration, const QString &audioOutput, bool loopbackOnly)
    : m_audioOutput(audioOutput)
    , m_loopbackOnly(loopbackOnly)
    , m_stunServer(stunServerOf(configuration))
    , m_remoteStream(std::make_shared<RtcMediaStream>(QUuid::createUuid().toString(QUuid::Id128)))
{ }

GstPeerConnection::~GstPeerConnection()
{
    // Stopped first: no streaming or signalling thread calls back into this
    // object once the pipeline is down.
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_webrtc) {
        g_signal_handlers_disconnect_by_data(m_webrtc, this);
        gst_object_unref(m_webrtc);
    }
    // Each sender detaches its appsrc from the track it still has and drops its own reference. The
    // references released below are the separate ones that start() got from the bin.
    m_audioSender.reset();
    m_videoSender.reset();
    for (GstElement *source : { m_audioSource, m_videoSource }) {
        if (source)
            gst_object_unref(source);
    }
    if (m_pipeline)
        gst_object_unref(m_pipeline);
}

// Returns false with a text in error, which must not be null. Whatever was already built stays in
// the members for the destructor to release.
bool GstPeerConnection::start(QString *error)
{
    // Audio comes before video, which gives the transceivers the indexes 0 and 1 that
    // fixTransceiverCodecs() counts on. The encoder settings favour speed, and at 24 frames a
    // second keyframe-max-dist=48 puts a key frame at least every 2 seconds, so a damaged picture
    // recovers.
    const QString description = QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle ")
        + sendBranch(
            "audiosrc", rawAudioCaps(), "audioconvert ! opusenc ! rtpopuspay pt=111 ! queue")
        + sendBranch("videosrc", rawVideoCaps(),
            "videoconvert ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=48 ! rtpvp8pay pt=96 ! "
            "queue");
    GError *parseError = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
    if (parseError) {
        *error = QString::fromUtf8(parseError->message);
        g_error_free(parseError);
        return false;
    }
    m_webrtc = gst_bin_get_by_name(GST_BIN(m_pipeline), "webrtc");
    m_audioSource = gst_bin_get_by_name(GST_BIN(m_pipeline), "audiosrc");
    m_videoSource = gst_bin_get_by_name(GST_BIN(m_pipeline), "videosrc");
    m_audioSender = std::make_shared<GstSender>(m_audioSource);
    m_videoSender = std::make_shared<GstSender>(m_videoSource);
    if (!m_stunServer.isEmpty())
        g_object_set(m_webrtc, "stun-server", m_stunServer.toUtf8().constData(), nullptr);
    // Codecs, handlers and local addresses are all set before the pipeline plays, so negotiation
    // cannot begin without them and no early candidate or pad is missed.
    fixTransceiverCodecs();
    g_signal_connect(
        m_webrtc, "on-ice-candidate", G_CALLBACK(&GstPeerConnection::onIceCandidate), this);
    g_signal_connect(m_webrtc, "notify::connection-state",
        G_CALLBACK(&GstPeerConnection::onConnectionState), this);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&GstPeerConnection::onPadAdded), this);
    // Giving the ICE agent an address of its own replaces its search through the machine's
    // interfaces, so candidates are gathered on loopback alone.
    if (m_loopbackOnly) {
        GObject *agent = nullptr;
        g_object_get(m_webrtc, "ice-agent", &agent, nullptr);
        gboolean added = FALSE;
        if (agent) {
            g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
            g_object_unref(agent);
        }
    }
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the peer connection pipeline did not start");
        return false;
    }
    return true;
}

// Both transceivers exist from the start and stay sendrecv with one codec each,
// so every offer carries audio and video and no direction ever changes.
void GstPeerConnection::fixTransceiverCodecs()
{
    for (guint index = 0; index < 2; ++index) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(m_webrtc, "get-transceiver", gint(index), &transceiver);
        if (!transceiver)
            continue;
        // Index 0 is the audio branch and 1 the video branch, in the order start() describes them.
        // The property keeps its own reference to the caps, so this one is released.
        GstCaps *caps = gst_caps_from_string(index == 0 ? audioCodecCaps : videoCodecCaps);
        g_object_set(transceiver, "codec-preferences", caps, "direction",
            GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(transceiver);
    }
}

// Emits a webrtcbin action and suspends until its promise is answered. The caller owns the
// returned structure, which may be null, and must free it; a reply with an "error" field is thrown
// as RtcEngineError instead.
QCoro::Task<GstStructure *> GstPeerConnection::runPromise(
    const char *signal, GstWebRTCSessionDescription *description)
{
    auto bridge = std::make_shared<GstPromiseBridge>();
    // The promise holds its own share of the bridge, deleted by the notify function at the end, so
    // the bridge exists whenever the change function runs.
    auto *keep = new std::shared_ptr<GstPromiseBridge>(bridge);
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *settledPromise, gpointer data) {
            GstPromiseBridge *target
                = static_cast<std::shared_ptr<GstPromiseBridge> *>(data)->get();
            const GstStructure *reply = gst_promise_get_reply(settledPromise);
            // The reply belongs to the promise, so a copy is what travels to the other thread.
            GstStructure *copy = reply ? gst_structure_copy(reply) : nullptr;
            QMetaObject::invokeMethod(
                target,
                [target, copy] {
                    // The fields are set before the signal, because done() may resume the waiting
                    // coroutine at once and it reads reply first.
                    target->reply = copy;
                    target->settled = true;
                    Q_EMIT target->done();
                },
                Qt::QueuedConnection);
        },
        keep, [](gpointer data) { delete static_cast<std::shared_ptr<GstPromiseBridge> *>(data); });
    // The create actions take an options structure in the place where the set actions take a
    // description; null asks for the defaults.
    if (description)
        g_signal_emit_by_name(m_webrtc, signal, description, promise);
    else
        g_signal_emit_by_name(m_webrtc, signal, nullptr, promise);
    gst_promise_unref(promise);
    // A signal that has already fired would never wake a later wait, hence the check.
    if (!bridge->settled)
        co_await qCoro(bridge.get(), &GstPromiseBridge::done);
    GstStructure *reply = std::exchange(bridge->reply, nullptr);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("failed");
        if (error)
            g_error_free(error);
        gst_structure_free(reply);
        throw RtcEngineError(text);
    }
    co_return reply;
}

// field is both the name under which the reply holds the description and the type of the result,
// "offer" or "answer". Both pointers are used after the suspension, so they must outlive it, as
// the callers' literals do.
QCoro::Task<RtcSessionDescription> GstPeerConnection::create(const char *signal, const char *field)
{
    GstStructure *reply = co_await runPromise(signal, nullptr);
    GstWebRTCSessionDescription *created = nullptr;
    // This gives a copy of the description, so it stays valid after the reply is freed and needs
    // its own free.
    if (reply)
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &created, nullptr);
    if (reply)
        gst_structure_free(reply);
    if (!created)
        throw RtcEngineError(QStringLiteral("%1 gave no description").arg(QLatin1String(signal)));
    gchar *text = gst_sdp_message_as_text(created->sdp);
    RtcSessionDescription result { QLatin1String(field), QString::fromUtf8(text) };
    g_free(text);
    gst_webrtc_session_description_free(created);
    co_return result;
}

QCoro::Task<RtcSessionDescription> GstPeerConnection::createOffer(QJsonObject)
{
    return create("create-offer", "offer");
}

QCoro::Task<RtcSessionDescription> GstPeerConnection::createAnswer(QJsonObject)
{
    return create("create-answer", "answer");
}

// Accepts only "offer" and "answer"; other types, such as "pranswer" or "rollback", throw before
// webrtcbin is touched. The description is taken by value because the coroutine can outlive the
// caller's object.
QCoro::Task<> GstPeerConnection::apply(const char *signal, RtcSessionDescription description)
{
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        throw RtcEngineError(QStringLiteral("%1 is not supported").arg(description.type));
    GstSDPMessage *sdp = nullptr;
    gst_sdp_message_new(&sdp);
    const QByteArray text = description.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), sdp)
        != GST_SDP_OK) {
        gst_sdp_message_free(sdp);
        throw RtcEngineError(QStringLiteral("malformed SDP"));
    }
    // The session takes over sdp, so from here on freeing the session frees both.
    GstWebRTCSessionDescription *session = gst_webrtc_session_description_new(type, sdp);
    GstStructure *reply = co_await runPromise(signal, session);
    gst_webrtc_session_description_free(session);
    if (reply)
        gst_structure_free(reply);
}

QCoro::Task<> GstPeerConnection::setLocalDescription(RtcSessionDescription description)
{
    return apply("set-local-description", description);
}

QCoro::Task<> GstPeerConnection::setRemoteDescription(RtcSessionDescription description)
{
    return apply("set-remote-description", description);
}

// Answers nullopt while webrtcbin has no such description. The property read hands out a copy,
// which is freed here.
std::optional<RtcSessionDescription> GstPeerConnection::readDescription(const char *property) const
{
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(m_webrtc, property, &description, nullptr);
    if (!description)
        return std::nullopt;
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const RtcSessionDescription result { QString::fromLatin1(
                                             gst_webrtc_sdp_type_to_string(description->type)),
        QString::fromUtf8(text) };
    g_free(text);
    gst_webrtc_session_description_free(description);
    return result;
}

std::optional<RtcSessionDescription> GstPeerConnection::localDescription() const
{
    return readDescription("local-description");
}

std::optional<RtcSessionDescription> GstPeerConnection::remoteDescription() const
{
    return readDescription("remote-description");
}

std::optional<QString> GstPeerConnection::signalingState() const
{
    GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(m_webrtc, "signaling-state", &state, nullptr);
    return signalingStateName(state);
}

// Only the line index goes along with the candidate text; a missing one counts as 0, the first
// media section.
QCoro::Task<> GstPeerConnection::addCandidate(RtcIceCandidate candidate)
{
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(candidate.sdpMLineIndex.value_or(0)),
        candidate.candidate.toUtf8().constData());
    co_return;
}

// The transceivers are fixed: a track goes to the sender of its kind.
QCoro::Task<std::shared_ptr<RtcRtpSender>> GstPeerConnection::addTrack(
    RtcTrackPtr track, RtcStreamPtr)
{
    // Any kind other than "audio" goes to the video sender. The track must not be null, and the
    // stream argument is not used.
    const std::shared_ptr<RtcRtpSender> sender
        = track->kind() == QLatin1String("audio") ? m_audioSender : m_videoSender;
    co_await sender->replaceTrack(track);
    co_return sender;
}

// Tracks are taken off first, so captures stop pushing before the pipeline goes down; a video
// track that was being sent leaves two black pictures behind it. The state is set without emitting
// connectionStateChanged.
QCoro::Task<> GstPeerConnection::close()
{
    co_await m_audioSender->replaceTrack(nullptr);
    co_await m_videoSender->replaceTrack(nullptr);
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_connectionState = QStringLiteral("closed");
}

void GstPeerConnection::onIceCandidate(GstElement *, guint index, gchar *candidate, gpointer self)
{
    auto *connection = static_cast<GstPeerConnection *>(self);
    // The text is copied because the signal's string is only valid during this call.
    const RtcIceCandidate gathered { QString::fromUtf8(candidate), std::nullopt, int(index) };
    QMetaObject::invokeMethod(
        connection, [connection, gathered] { Q_EMIT connection->iceCandidate(gathered); },
        Qt::QueuedConnection);
}

void GstPeerConnection::onConnectionState(GstElement *webrtc, GParamSpec *, gpointer self)
{
    auto *connection = static_cast<GstPeerConnection *>(self);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const QString name = connectionStateName(state);
    QMetaObject::invokeMethod(
        connection,
        [connection, name] {
            // Checked on the Qt thread, when the queued call runs: a "disconnected" queued just
            // before close() must not replace "closed" afterwards.
            if (connection->m_connectionState == QLatin1String("closed"))
                return;
            connection->m_connectionState = name;
            Q_EMIT connection->connectionStateChanged(name);
        },
        Qt::QueuedConnection);
}

void GstPeerConnection::onPadAdded(GstElement *, GstPad *pad, gpointer self)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
        static_cast<GstPeerConnection *>(self)->onRemotePad(pad);
}

// A received stream is decoded in the pipeline's own thread.
void GstPeerConnection::onRemotePad(GstPad *pad)
{
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    // Connected before the pads are linked, so the decoded pad cannot appear unnoticed. The bin
    // takes over the new element, so it is not released here.
    g_signal_connect(decode, "pad-added", G_CALLBACK(&GstPeerConnection::onDecodedPad), this);
    gst_bin_add(GST_BIN(m_pipeline), decode);
    // An element added to a playing pipeline does not follow its state by itself; without this it
    // would take no data.
    gst_element_sync_state_with_parent(decode);
    GstPad *sink = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

void GstPeerConnection::onDecodedPad(GstElement *, GstPad *pad, gpointer self)
{
    static_cast<GstPeerConnection *>(self)->linkDecoded(pad);
}

// Runs on a streaming thread. A pad whose caps do not start with "video", or that has none yet, is
// treated as audio and gets no track object: m_audioOutput is pipeline text that ends the branch.
void GstPeerConnection::linkDecoded(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const bool video = caps
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video");
    if (caps)
        gst_caps_unref(caps);
    const QString branch = video
        ? QStringLiteral("queue ! videoconvert ! %1 ! appsink name=out")
              .arg(QString::fromLatin1(shownVideoCaps()))
        : QStringLiteral("queue ! audioconvert ! audioresample ! ") + m_audioOutput;
    GError *error = nullptr;
    // TRUE gives the bin ghost pads for its unlinked ends, which is where the "sink" pad linked
    // below comes from.
    GstElement *bin = gst_parse_bin_from_description(branch.toUtf8().constData(), TRUE, &error);
    if (error) {
        g_error_free(error);
        return;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    std::shared_ptr<GstTrack> track;
    if (video) {
        track = std::make_shared<GstTrack>(QStringLiteral("video"), QStringLiteral("remote-video"));
        // The track is created on a streaming thread, which has no Qt event loop, so its queued
        // pictures would never be delivered there. Only the thread that owns an object may move it
        // away, so it happens here.
        track->moveToThread(thread());
        GstElement *out = gst_bin_get_by_name(GST_BIN(bin), "out");
        track->displayFrom(out);
        gst_object_unref(out);
    }
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    // The queued call holds a share of the track, which keeps it alive until the Qt thread adds it
    // to the stream.
    if (track)
        QMetaObject::invokeMethod(
            this, [this, track] { announceTrack(QStringLiteral("video"), track); },
            Qt::QueuedConnection);
}

// Runs on this object's thread. The stream gets the track before the signal, so a listener finds
// it there; this-> is needed because the parameter hides the signal of the same name.
void GstPeerConnection::announceTrack(const QString &, const std::shared_ptr<GstTrack> &track)
{
    m_remoteStream->addTrack(track);
    Q_EMIT this->track({ m_remoteStream });
}
