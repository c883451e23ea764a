#pragma once

#include "engine/beast_types.h"
#include "engine/engine_limits.h"
#include "engine/event_channels.h"

#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

// One open event channel: a WebSocket on the I/O thread that sends the events
// published to it in order, answers {"type": "ping"} with {"type": "pong"}, and
// leaves its channels when it closes. A message larger than the limits allow
// ends the channel; so does a client that falls too far behind, in events or in
// bytes, counted from the moment an event is sent to it.
class EventSocket : public std::enable_shared_from_this<EventSocket>
{
public:
    EventSocket(beast::tcp_stream stream, EventChannels &channels, ChannelGrant grant,
        const EngineLimits &limits);

    // Completes the handshake of the upgrade request, then joins its channel.
    void accept(http::request<http::empty_body> request);
    // Queues a text message; safe from any thread.
    void send(std::string text);
    // Ends the channel because its session ended: what is still queued is
    // dropped and a close frame (1008, "session_ended") goes out once the
    // message being written is done. Safe from any thread.
    void close();
    // Ends the channel at once, without a closing handshake (a client too far
    // behind, the server stopping); safe from any thread.
    void drop();

private:
    void read();
    void handle(const std::string &message);
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);
    void enqueue(std::string text);
    void writeNext();
    void sendClose();
    void dropQueuedButTheOneBeingWritten();
    void leave();

    websocket::stream<beast::tcp_stream> m_socket;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_queue;
    EventChannels &m_channels;
    ChannelGrant m_grant;
    std::size_t m_maxIncomingBytes;
    std::size_t m_maxQueuedEvents;
    std::size_t m_maxQueuedBytes;
    // Events sent to this channel and not yet written, those still on their way
    // to the I/O thread included; any thread.
    std::atomic<std::size_t> m_waitingEvents { 0 };
    std::atomic<std::size_t> m_waitingBytes { 0 };
    std::atomic<bool> m_fellBehind { false };
    bool m_joined = false;
    bool m_writing = false;
    bool m_closing = false; // close() ran: nothing more is sent but the close frame
    bool m_closed = false;
};
