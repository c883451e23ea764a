#pragma once

#include "engine/beast_types.h"
#include "engine/delivery_ticket.h"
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
// bytes, counted from the moment an event is sent to it. An event sent with a
// ticket tells it whether it was written: one dropped unwritten (the client
// fell behind, went away, the server stopped) fails it, but for the events
// dropped because the session ended, which no one is waiting for any more.
class EventSocket : public std::enable_shared_from_this<EventSocket>
{
public:
    EventSocket(beast::tcp_stream stream, EventChannels &channels, ChannelGrant grant,
        const EngineLimits &limits);

    // Completes the handshake of the upgrade request, then joins its channel.
    void accept(http::request<http::empty_body> request);
    // Queues a text message; safe from any thread.
    void send(std::string text, DeliveryTicketPtr ticket = {});
    // Tells this socket from every other one of the run.
    quint64 id() const { return m_id; }
    // Ends the channel because its session ended: what is still queued is
    // dropped and a close frame (1008, "session_ended") goes out once the
    // message being written is done. Safe from any thread.
    void close();
    // Ends the channel at once, without a closing handshake (a client too far
    // behind, the server stopping); safe from any thread.
    void drop();

private:
    // A message waiting to be written, and the ticket it answers to.
    class Outgoing
    {
    public:
        Outgoing(std::string text, DeliveryTicketPtr ticket)
            : m_text(std::move(text))
            , m_ticket(std::move(ticket))
        { }
        Outgoing(Outgoing &&) = default;
        Outgoing &operator=(Outgoing &&) = default;
        ~Outgoing() { settle(QStringLiteral("the channel closed before the event was written")); }
        const std::string &text() const { return m_text; }
        void written(quint64 socketId)
        {
            if (m_ticket)
                m_ticket->wrote(socketId);
            m_ticket.reset();
        }
        // What becomes of the event when it is not written: nothing more to
        // do (no reason), or a failure, and why.
        void settle(const QString &reason = {})
        {
            if (m_ticket && !reason.isEmpty())
                m_ticket->fail(reason);
            m_ticket.reset();
        }

    private:
        std::string m_text;
        DeliveryTicketPtr m_ticket;
    };

    void read();
    void handle(const std::string &message);
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);
    void enqueue(Outgoing message);
    void writeNext();
    void sendClose();
    void dropQueuedButTheOneBeingWritten(bool settled);
    void leave();

    const quint64 m_id;
    websocket::stream<beast::tcp_stream> m_socket;
    beast::flat_buffer m_buffer;
    std::deque<Outgoing> m_queue;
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
