#include "engine/event_socket.h"

#include "engine/event_channels.h"

#include <boost/asio/dispatch.hpp>

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

quint64 nextSocketId()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}

} // namespace

EventSocket::EventSocket(beast::tcp_stream stream, EventChannels &channels, ChannelGrant grant,
    const EngineLimits &limits)
    : m_id(nextSocketId())
    , m_socket(std::move(stream))
    , m_channels(channels)
    , m_grant(std::move(grant))
    , m_maxIncomingBytes(limits.maxEventMessageBytes)
    , m_maxQueuedEvents(limits.maxQueuedEvents)
    , m_maxQueuedBytes(limits.maxQueuedEventBytes)
{ }

void EventSocket::accept(http::request<http::empty_body> request)
{
    // The WebSocket's own timeouts take over from the HTTP ones: the handshake
    // is bounded, an open channel may stay quiet (the client sends heartbeats).
    beast::get_lowest_layer(m_socket).expires_never();
    m_socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_socket.read_message_max(m_maxIncomingBytes);
    m_socket.async_accept(request, [self = shared_from_this()](beast::error_code error) {
        if (error)
            return;
        self->m_joined = true;
        self->m_channels.join(self->m_grant, self);
        self->read();
    });
}

void EventSocket::send(std::string text, DeliveryTicketPtr ticket)
{
    Outgoing message(std::move(text), std::move(ticket));
    if (!reserve(message.text().size()))
        return message.settle(QStringLiteral("the client fell too far behind and was dropped"));
    // Should the I/O context stop first, the message goes unwritten with the handler.
    asio::post(m_socket.get_executor(),
        [self = shared_from_this(), message = std::move(message)]() mutable {
            self->enqueue(std::move(message));
        });
}

void EventSocket::close()
{
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        if (self->m_closing || self->m_closed)
            return;
        self->m_closing = true;
        self->dropQueuedButTheOneBeingWritten(true);
        if (!self->m_writing)
            self->sendClose();
    });
}

void EventSocket::sendClose()
{
    m_writing = true;
    m_socket.async_close(
        websocket::close_reason(websocket::close_code::policy_error, "session_ended"),
        [self = shared_from_this()](beast::error_code) {
            // The read still pending ends when the client answers the close
            // (or the close handshake times out), and the channel leaves then.
            self->m_writing = false;
        });
}

void EventSocket::drop()
{
    asio::dispatch(m_socket.get_executor(),
        [self = shared_from_this()] { beast::get_lowest_layer(self->m_socket).close(); });
}

void EventSocket::read()
{
    m_socket.async_read(
        m_buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error)
                return self->leave();
            const std::string message = beast::buffers_to_string(self->m_buffer.data());
            self->m_buffer.consume(self->m_buffer.size());
            self->handle(message);
            self->read();
        });
}

void EventSocket::handle(const std::string &message)
{
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
    Outgoing pong(R"({"type":"pong"})", {});
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("ping")
        && reserve(pong.text().size()))
        enqueue(std::move(pong));
}

// Counts an event as waiting for the client. One that would leave the client
// too far behind is not taken: the client is dropped, and reconnects to catch up.
bool EventSocket::reserve(std::size_t bytes)
{
    if (m_fellBehind)
        return false;
    const std::size_t events = m_waitingEvents.fetch_add(1) + 1;
    const std::size_t total = m_waitingBytes.fetch_add(bytes) + bytes;
    if (events <= m_maxQueuedEvents && total <= m_maxQueuedBytes)
        return true;
    release(bytes);
    if (!m_fellBehind.exchange(true))
        drop();
    return false;
}

void EventSocket::release(std::size_t bytes)
{
    m_waitingEvents.fetch_sub(1);
    m_waitingBytes.fetch_sub(bytes);
}

void EventSocket::enqueue(Outgoing message)
{
    if (m_closed || m_closing) {
        release(message.text().size());
        if (m_closing)
            message.settle();
        return;
    }
    m_queue.push_back(std::move(message));
    if (!m_writing)
        writeNext();
}

void EventSocket::writeNext()
{
    if (m_queue.empty() || m_closed) {
        m_writing = false;
        return;
    }
    m_writing = true;
    m_socket.text(true);
    m_socket.async_write(asio::buffer(m_queue.front().text()),
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->m_writing = false;
                return self->leave();
            }
            self->release(self->m_queue.front().text().size());
            self->m_queue.front().written(self->m_id);
            self->m_queue.pop_front();
            if (self->m_closing)
                return self->sendClose();
            self->writeNext();
        });
}

// A write under way still reads the event in front. Settled: the session
// ended, and its events are owed to no one.
void EventSocket::dropQueuedButTheOneBeingWritten(bool settled)
{
    while (m_queue.size() > (m_writing ? 1U : 0U)) {
        release(m_queue.back().text().size());
        if (settled)
            m_queue.back().settle();
        m_queue.pop_back();
    }
}

void EventSocket::leave()
{
    if (m_closed)
        return;
    m_closed = true;
    dropQueuedButTheOneBeingWritten(m_closing);
    if (m_joined)
        m_channels.leave(m_grant.key, this);
}
