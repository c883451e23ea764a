#pragma once

#include "engine/http_util.h"

#include <QByteArray>
#include <QString>

#include <memory>

class EventSocket;

// What an events request was granted: the channel's key, the device session
// that opened it (the channel lives no longer than that session), and the
// channels' own mark of the moment the session was found live.
struct ChannelGrant
{
    QString key;
    QString sessionId;
    quint64 checkedAt = 0;
};

// Where the engine hands the requests that open an event channel, and the
// channels once open. The realtime room implements it.
class EventChannels
{
public:
    // Whether a request for this path asks for an event channel.
    virtual bool isChannelPath(const QByteArray &encodedPath) const = 0;
    // The channel the request may open; throws the refusal otherwise. Reads
    // the database, so it runs on a worker thread.
    virtual ChannelGrant grant(const RequestHead &head) const = 0;

    // A channel whose handshake completed, and its end.
    virtual void join(const ChannelGrant &grant, std::shared_ptr<EventSocket> socket) = 0;
    virtual void leave(const QString &key, const EventSocket *socket) = 0;
    // The server is stopping: every open channel is closed and let go, so none
    // outlives the I/O context its socket runs on. Runs on the I/O thread.
    virtual void closeAll() = 0;

protected:
    ~EventChannels() = default;
};
