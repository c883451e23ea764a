#pragma once

#include "engine/beast_types.h"

#include <QString>

#include <deque>
#include <memory>
#include <string>

class EventChannels;

// One open event channel: a WebSocket on the I/O thread that sends the events
// published to it in order, answers {"type": "ping"} with {"type": "pong"}, and
// leaves its channels when it closes.
class EventSocket : public std::enable_shared_from_this<EventSocket>
{
public:
    // Largest message (and so frame) a client may send; larger ones end the channel.
    static constexpr std::size_t maxIncomingMessageBytes = 64 * 1024;
    // Events waiting for a client that reads too slowly; past this it is dropped.
    static constexpr std::size_t maxQueuedEvents = 4096;

    EventSocket(beast::tcp_stream stream, EventChannels &channels, QString key);

    // Completes the handshake of the upgrade request, then joins its channel.
    void accept(http::request<http::empty_body> request);
    // Queues a text message; safe from any thread.
    void send(std::string text);
    // Ends the channel at once, without a closing handshake; safe from any thread.
    void close();

private:
    void read();
    void handle(const std::string &message);
    void enqueue(std::string text);
    void writeNext();
    void leave();

    websocket::stream<beast::tcp_stream> m_socket;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_queue;
    EventChannels &m_channels;
    QString m_key;
    bool m_joined = false;
    bool m_writing = false;
    bool m_closed = false;
};
