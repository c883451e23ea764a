/*
 * Sets up a WebRTC call between two GStreamer pipelines in one process and times it. Each Peer
 * builds a sending pipeline and adds decoding branches as remote pads appear, while ICE candidates
 * go straight to the other Peer. BarePair::connect() carries offer and answer across in order on
 * the calling thread, then polls times that the Peers' callbacks store. Those times are set once,
 * so a pair measures one call.
 */
#include "bare_pair.h"

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <QThread>

#include <atomic>

namespace {

// The client's encoders and codecs, fed straight from the test sources.
const char *peerPipeline
    = "webrtcbin name=webrtc bundle-policy=max-bundle "
      "videotestsrc is-live=true pattern=ball "
      "! video/x-raw,format=I420,width=640,height=360,framerate=24/1 ! queue ! videoconvert "
      "! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=48 ! rtpvp8pay pt=96 ! queue "
      "! application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000 ! webrtc. "
      "audiotestsrc is-live=true wave=ticks "
      "! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1 ! queue "
      "! audioconvert ! opusenc ! rtpopuspay pt=111 ! queue "
      "! application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000 ! webrtc.";

// Runs an action signal with a promise and waits for its reply (a copy, or null).
GstStructure *runPromise(GstElement *webrtc, const char *signal, GstWebRTCSessionDescription *sdp)
{
    GstPromise *promise = gst_promise_new();
    // The create signals take an options structure in this place, where null means no options; the
    // set signals take the description.
    if (sdp)
        g_signal_emit_by_name(webrtc, signal, sdp, promise);
    else
        g_signal_emit_by_name(webrtc, signal, nullptr, promise);
    // Blocks until webrtcbin has answered, which turns the asynchronous signals into steps that
    // run one after another.
    gst_promise_wait(promise);
    const GstStructure *reply = gst_promise_get_reply(promise);
    // The reply belongs to the promise and goes with it at the unref below, so the caller gets a
    // copy to free.
    GstStructure *copy = reply ? gst_structure_copy(reply) : nullptr;
    gst_promise_unref(promise);
    return copy;
}

// The kind picks both the signal and the reply field: "offer" emits create-offer and then reads
// the field "offer". Gives null when there is no reply or no such field; otherwise the caller
// frees the description.
GstWebRTCSessionDescription *createDescription(GstElement *webrtc, const char *kind)
{
    const char *signal = g_str_equal(kind, "offer") ? "create-offer" : "create-answer";
    GstStructure *reply = runPromise(webrtc, signal, nullptr);
    GstWebRTCSessionDescription *description = nullptr;
    if (reply) {
        gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
        gst_structure_free(reply);
    }
    return description;
}

// The reply's content is not used; what counts is the wait in runPromise, so the next negotiation
// step starts after this one has been answered.
void apply(GstElement *webrtc, const char *signal, GstWebRTCSessionDescription *description)
{
    if (GstStructure *reply = runPromise(webrtc, signal, description))
        gst_structure_free(reply);
}

} // namespace

// One end of the call. Its callbacks are static functions that get the Peer as user data, and
// GStreamer may run them on its own threads, which is why the two times are atomic.
struct BarePair::Peer
{
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // Set by BarePair once both peers exist. Candidates need it, and they are not gathered before
    // connect() sets a local description.
    Peer *other = nullptr;
    const QElapsedTimer *clock = nullptr;
    // Milliseconds on the shared clock, -1 until it happens.
    std::atomic<qint64> connectedAt { -1 };
    std::atomic<qint64> firstFrameAt { -1 };

    explicit Peer(const QElapsedTimer *sharedClock)
        : clock(sharedClock)
    {
        pipeline = gst_parse_launch(peerPipeline, nullptr);
        webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "webrtc");
        GObject *agent = nullptr;
        g_object_get(webrtc, "ice-agent", &agent, nullptr);
        // Given a local address, the ICE agent gathers candidates on it instead of looking up the
        // machine's interfaces, which keeps the media on loopback.
        if (agent) {
            gboolean added = FALSE;
            g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
            g_object_unref(agent);
        }
        // Handlers are connected before the pipeline starts playing, so no state change or remote
        // pad goes unseen.
        g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&Peer::onCandidate), this);
        g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(&Peer::onState), this);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(&Peer::onRemotePad), this);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }

    ~Peer()
    {
        // Going to NULL stops the streaming threads first, so the elements are no longer pushing
        // data when the handlers and references go.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        g_signal_handlers_disconnect_by_data(webrtc, this);
        gst_object_unref(webrtc);
        gst_object_unref(pipeline);
    }

    static void onCandidate(GstElement *, guint index, gchar *candidate, gpointer self)
    {
        Peer *other = static_cast<Peer *>(self)->other;
        g_signal_emit_by_name(other->webrtc, "add-ice-candidate", index, candidate);
    }

    static void onState(GstElement *webrtc, GParamSpec *, gpointer self)
    {
        GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        auto *peer = static_cast<Peer *>(self);
        qint64 unset = -1;
        // The exchange succeeds only while the value is still -1, so a later return to the
        // connected state keeps the first time.
        if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED)
            peer->connectedAt.compare_exchange_strong(unset, peer->clock->elapsed());
    }

    static void onRemotePad(GstElement *, GstPad *pad, gpointer self)
    {
        // Received media comes out of webrtcbin on source pads; its sink pads belong to the
        // sending side.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        auto *peer = static_cast<Peer *>(self);
        GstElement *decode = gst_element_factory_make("decodebin", nullptr);
        // Connected before data can reach decodebin, since its output pads appear only once it has
        // recognised the stream.
        g_signal_connect(decode, "pad-added", G_CALLBACK(&Peer::onDecodedPad), peer);
        gst_bin_add(GST_BIN(peer->pipeline), decode);
        // The pipeline is already playing and a newly added element is not, so it has to be
        // brought up to its parent's state.
        gst_element_sync_state_with_parent(decode);
        GstPad *sink = gst_element_get_static_pad(decode, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }

    // Finishes the receiving chain: decoded video ends at an appsink that reports frames, anything
    // else at a fakesink. A pad without caps counts as not video.
    static void onDecodedPad(GstElement *, GstPad *pad, gpointer self)
    {
        auto *peer = static_cast<Peer *>(self);
        GstCaps *caps = gst_pad_get_current_caps(pad);
        const bool video = caps
            && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video");
        if (caps)
            gst_caps_unref(caps);
        // With sync=false a frame is reported as soon as it is decoded, not at its presentation
        // time. Dropping beyond two buffers keeps the sink from holding up the decoder.
        const char *branch = video ? "queue ! videoconvert ! appsink name=out emit-signals=true "
                                     "sync=false max-buffers=2 drop=true"
                                   : "queue ! audioconvert ! fakesink sync=false";
        // TRUE exposes the unlinked input of the first queue as a pad of the bin, which is the
        // "sink" pad fetched below.
        GstElement *bin = gst_parse_bin_from_description(branch, TRUE, nullptr);
        if (video) {
            GstElement *out = gst_bin_get_by_name(GST_BIN(bin), "out");
            g_signal_connect(out, "new-sample", G_CALLBACK(&Peer::onSample), peer);
            gst_object_unref(out);
        }
        gst_bin_add(GST_BIN(peer->pipeline), bin);
        gst_element_sync_state_with_parent(bin);
        GstPad *sink = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }

    static GstFlowReturn onSample(GstElement *sink, gpointer self)
    {
        GstSample *sample = nullptr;
        // Taking the sample out empties the appsink's queue; the picture itself is not looked at.
        g_signal_emit_by_name(sink, "pull-sample", &sample);
        if (sample)
            gst_sample_unref(sample);
        auto *peer = static_cast<Peer *>(self);
        qint64 unset = -1;
        peer->firstFrameAt.compare_exchange_strong(unset, peer->clock->elapsed());
        return GST_FLOW_OK;
    }
};

BarePair::BarePair()
{
    gst_init(nullptr, nullptr);
    // Started before the peers are made, because they keep a pointer to it and read it from their
    // callbacks.
    m_clock.start();
    m_offerer = new Peer(&m_clock);
    m_answerer = new Peer(&m_clock);
    m_offerer->other = m_answerer;
    m_answerer->other = m_offerer;
}

BarePair::~BarePair()
{
    delete m_offerer;
    delete m_answerer;
}

std::optional<BareCallTimes> BarePair::connect(int timeoutMs)
{
    // The zero point is taken before the offer is created, so the time to make the offer is part
    // of both results.
    const qint64 start = m_clock.elapsed();
    GstWebRTCSessionDescription *offer = createDescription(m_offerer->webrtc, "offer");
    if (!offer)
        return std::nullopt;
    // An offer has to be set on both ends before the answerer can create an answer; the answer is
    // then set in the same way, local side first.
    apply(m_offerer->webrtc, "set-local-description", offer);
    apply(m_answerer->webrtc, "set-remote-description", offer);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription *answer = createDescription(m_answerer->webrtc, "answer");
    if (!answer)
        return std::nullopt;
    apply(m_answerer->webrtc, "set-local-description", answer);
    apply(m_offerer->webrtc, "set-remote-description", answer);
    gst_webrtc_session_description_free(answer);

    // The later of two times, or -1 while either is missing: 290 and 310 give 310, -1 and 310 give
    // -1.
    const auto latest = [](const std::atomic<qint64> &a, const std::atomic<qint64> &b) {
        return a.load() < 0 || b.load() < 0 ? -1 : std::max(a.load(), b.load());
    };
    // The timeout counts from start, so negotiation uses up part of it. The 1 ms sleep does not
    // blur the results, as the callbacks took the times themselves.
    while (m_clock.elapsed() - start < timeoutMs) {
        const qint64 connected = latest(m_offerer->connectedAt, m_answerer->connectedAt);
        const qint64 frame = latest(m_offerer->firstFrameAt, m_answerer->firstFrameAt);
        // With start at 40, connected at 310 and frame at 420, the result is 270 and 380 ms.
        if (connected >= 0 && frame >= 0)
            return BareCallTimes { double(connected - start), double(frame - start) };
        QThread::msleep(1);
    }
    return std::nullopt;
}
