/*
 * Keeps the state of tracks, streams and the video renderer, and signals changes on the Qt thread.
 * A renderer listens to its stream's tracksChanged to rebind to the first video track, and to that
 * track's frame signal to hold the newest picture.
 */
#include "services/rtc_engine.h"

RtcMediaStreamTrack::RtcMediaStreamTrack(QString kind, QString id)
    : m_kind(std::move(kind))
    , m_id(std::move(id))
{ }

void RtcMediaStreamTrack::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

void RtcMediaStreamTrack::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    Q_EMIT stoppedChanged();
}

RtcMediaStream::RtcMediaStream(QString id)
    : m_id(std::move(id))
{ }

void RtcMediaStream::addTrack(const RtcTrackPtr &track)
{
    if (!track || m_tracks.contains(track))
        return;
    m_tracks.append(track);
    Q_EMIT tracksChanged();
}

void RtcMediaStream::removeTrack(const RtcTrackPtr &track)
{
    if (m_tracks.removeAll(track) > 0)
        Q_EMIT tracksChanged();
}

void RtcMediaStream::dispose()
{
    if (m_tracks.isEmpty())
        return;
    m_tracks.clear();
    Q_EMIT tracksChanged();
}

QList<RtcTrackPtr> RtcMediaStream::tracksOf(const QString &kind) const
{
    QList<RtcTrackPtr> matching;
    for (const RtcTrackPtr &track : m_tracks) {
        if (track->kind() == kind)
            matching.append(track);
    }
    return matching;
}

QCoro::Task<> RtcVideoRenderer::initialize()
{
    m_initialized = true;
    co_return;
}

void RtcVideoRenderer::setSrcObject(const RtcStreamPtr &stream)
{
    // The old stream is cut off first, or a later change to its tracks would still rebind this
    // renderer.
    disconnect(m_streamConnection);
    m_stream = stream;
    if (m_stream)
        m_streamConnection = connect(m_stream.get(), &RtcMediaStream::tracksChanged, this,
            &RtcVideoRenderer::bindFirstVideoTrack);
    // The signal reports only later changes, so tracks already present are bound here; a null
    // stream releases the old track.
    bindFirstVideoTrack();
}

QCoro::Task<> RtcVideoRenderer::dispose()
{
    setSrcObject(nullptr);
    m_initialized = false;
    co_return;
}

void RtcVideoRenderer::bindFirstVideoTrack()
{
    const RtcTrackPtr first = m_stream && !m_stream->videoTracks().isEmpty()
        ? m_stream->videoTracks().first()
        : nullptr;
    // Adding an audio track or a second video track also fires tracksChanged; the running
    // connection and picture then stay untouched.
    if (first == m_track)
        return;
    disconnect(m_frameConnection);
    m_track = first;
    if (m_track) {
        m_frameConnection
            = connect(m_track.get(), &RtcMediaStreamTrack::frame, this, &RtcVideoRenderer::show);
    } else if (!m_current.isNull()) {
        // Only losing video clears the picture. When one track replaces another, the last picture
        // stays until the new track delivers.
        m_current = QImage();
        Q_EMIT frameChanged();
    }
    Q_EMIT hasVideoChanged();
}

void RtcVideoRenderer::show(const QImage &picture)
{
    ++m_frames;
    m_current = picture;
    Q_EMIT frameChanged();
}
