/*
 * Wraps a GstRtcEngine so that the time of a call's first offer can be read from outside.
 * TimedEngine puts each connection it creates into a TimedConnection, which forwards calls and
 * signals and writes to a shared OfferClock. Engines given the same clock record whichever offer
 * comes first. The clock's owner starts the timer and sets firstOfferAt back to -1 before each new
 * call.
 */
#pragma once

#include "services/gst_rtc_engine.h"

#include <QElapsedTimer>

#include <memory>

// The client's GStreamer engine with a stopwatch: notes when the first offer
// of a call is made, on whichever side makes it. Everything else is passed on.
struct OfferClock
{
    QElapsedTimer clock;
    // In milliseconds on the clock above; -1 means no offer since the last reset.
    qint64 firstOfferAt = -1;
};

// Stands in for the inner connection, which it keeps alive through a shared pointer.
class TimedConnection : public RtcPeerConnection
{
public:
    TimedConnection(RtcConnectionPtr inner, std::shared_ptr<OfferClock> offers)
        : m_inner(std::move(inner))
        , m_offers(std::move(offers))
    {
        // Users connect to this object and not to the inner one, so the inner signals have to be
        // emitted again from here.
        connect(m_inner.get(), &RtcPeerConnection::iceCandidate, this,
            &RtcPeerConnection::iceCandidate);
        connect(m_inner.get(), &RtcPeerConnection::track, this, &RtcPeerConnection::track);
        connect(m_inner.get(), &RtcPeerConnection::connectionStateChanged, this,
            &RtcPeerConnection::connectionStateChanged);
    }

    QCoro::Task<RtcSessionDescription> createOffer(QJsonObject constraints) override
    {
        // Noted before the inner call, so creating the offer counts towards the measured time, as
        // it does for the bare pair. Later offers of the same call leave the value alone.
        if (m_offers->firstOfferAt < 0)
            m_offers->firstOfferAt = m_offers->clock.elapsed();
        return m_inner->createOffer(constraints);
    }
    QCoro::Task<RtcSessionDescription> createAnswer(QJsonObject constraints) override
    {
        return m_inner->createAnswer(constraints);
    }
    QCoro::Task<> setLocalDescription(RtcSessionDescription description) override
    {
        return m_inner->setLocalDescription(description);
    }
    QCoro::Task<> setRemoteDescription(RtcSessionDescription description) override
    {
        return m_inner->setRemoteDescription(description);
    }
    std::optional<RtcSessionDescription> localDescription() const override
    {
        return m_inner->localDescription();
    }
    std::optional<RtcSessionDescription> remoteDescription() const override
    {
        return m_inner->remoteDescription();
    }
    std::optional<QString> signalingState() const override { return m_inner->signalingState(); }
    QString connectionState() const override { return m_inner->connectionState(); }
    QCoro::Task<> addCandidate(RtcIceCandidate candidate) override
    {
        return m_inner->addCandidate(candidate);
    }
    QCoro::Task<std::shared_ptr<RtcRtpSender>> addTrack(
        RtcTrackPtr track, RtcStreamPtr stream) override
    {
        return m_inner->addTrack(track, stream);
    }
    QCoro::Task<> close() override { return m_inner->close(); }
    QCoro::Task<> dispose() override { return m_inner->dispose(); }

private:
    RtcConnectionPtr m_inner;
    std::shared_ptr<OfferClock> m_offers;
};

// Captures from test sources, so no camera or microphone is needed.
class TimedEngine : public RtcEngine
{
public:
    explicit TimedEngine(std::shared_ptr<OfferClock> offers)
        : m_inner(GstCaptureSources::testSources())
        , m_offers(std::move(offers))
    { }

    // Has to wait for the inner connection before it can wrap it, so this one is a coroutine,
    // while the other calls hand back the inner result directly.
    QCoro::Task<RtcConnectionPtr> createPeerConnection(
        QJsonObject configuration, QJsonObject constraints) override
    {
        const RtcConnectionPtr inner
            = co_await m_inner.createPeerConnection(configuration, constraints);
        co_return std::make_shared<TimedConnection>(inner, m_offers);
    }
    QCoro::Task<RtcStreamPtr> getUserMedia(QJsonObject constraints) override
    {
        return m_inner.getUserMedia(constraints);
    }
    QCoro::Task<RtcStreamPtr> getDisplayMedia(QJsonObject constraints) override
    {
        return m_inner.getDisplayMedia(constraints);
    }
    bool hasCaptureDevice(const QString &kind) const override
    {
        return m_inner.hasCaptureDevice(kind);
    }

private:
    GstRtcEngine m_inner;
    std::shared_ptr<OfferClock> m_offers;
};
