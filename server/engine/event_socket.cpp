#include "engine/event_socket.h"

#include "engine/event_channels.h"

#include <boost/asio/dispatch.hpp>

#include <QJsonDocument>
#include <QJsonObject>

EventSocket::EventSocket(beast::tcp_stream stream, EventChannels &channels, QString key)
    : m_socket(std::move(stream))
    , m_channels(channels)
    , m_key(std::move(key))
{ }

void EventSocket::accept(http::request<http::empty_body> request)
{
    // The WebSocket's own timeouts take over from the HTTP ones: the handshake
    // is bounded, an open channel may stay quiet (the client sends heartbeats).
    beast::get_lowest_layer(m_socket).expires_never();
    m_socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_socket.read_message_max(maxIncomingMessageBytes);
    m_socket.async_accept(request, [self = shared_from_this()](beast::error_code error) {
        if (error)
            return;
        self->m_joined = true;
        self->m_channels.join(self->m_key, self);
        self->read();
    });
}

void EventSocket::send(std::string text)
{
    asio::post(
        m_socket.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
            self->enqueue(std::move(text));
        });
}

void EventSocket::close()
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
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("ping"))
        enqueue(R"({"type":"pong"})");
}

void EventSocket::enqueue(std::string text)
{
    if (m_closed)
        return;
    if (m_queue.size() >= maxQueuedEvents) {
        beast::get_lowest_layer(m_socket).close();
        return;
    }
    m_queue.push_back(std::move(text));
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
    m_socket.async_write(asio::buffer(m_queue.front()),
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->m_writing = false;
                return self->leave();
            }
            self->m_queue.pop_front();
            self->writeNext();
        });
}

void EventSocket::leave()
{
    if (m_closed)
        return;
    m_closed = true;
    m_queue.clear();
    if (m_joined)
        m_channels.leave(m_key, this);
}
