#include "engine/http_connection.h"

#include "engine/http_engine.h"
#include "engine/list_pieces.h"

#include <QFile>
#include <QJsonDocument>

// How an answer goes out: a JSON body, a file read from disk as it is sent, or a
// list in chunked pages made one at a time on a worker.

template <class Body> struct OutgoingResponse
{
    explicit OutgoingResponse(http::response<Body> &&message)
        : response(std::move(message))
    { }

    http::response<Body> response;
    http::response_serializer<Body> serializer { response };
};

namespace {

void setHeaders(http::fields &fields, const HeaderList &headers)
{
    for (const auto &[name, value] : headers)
        fields.set(beast::string_view(name.constData(), std::size_t(name.size())),
            beast::string_view(value.constData(), std::size_t(value.size())));
}

// A head the parser refused, as opposed to a connection that ended or timed out.
} // namespace

void HttpConnection::send(const ApiReply &reply, bool keepAlive)
{
    m_state = State::Busy;
    const auto status = http::status(unsigned(reply.status));
    if (reply.file) {
        http::response<http::file_body> response(status, 11);
        beast::error_code opened;
        response.body().open(
            QFile::encodeName(reply.file->path).constData(), beast::file_mode::scan, opened);
        if (opened)
            return send(errorReply(ApiError(404, QStringLiteral("file_not_found"))), keepAlive);
        response.set(http::field::content_type,
            beast::string_view(
                reply.file->contentType.constData(), std::size_t(reply.file->contentType.size())));
        setHeaders(response, reply.headers);
        response.prepare_payload();
        return sendMessage(std::move(response), keepAlive);
    }
    http::response<http::string_body> response(status, 11);
    response.set(http::field::content_type, "application/json");
    setHeaders(response, reply.headers);
    if (!reply.jsonText.isEmpty()) {
        response.body() = reply.jsonText.toStdString();
    } else {
        const QJsonDocument document = reply.body.isArray() ? QJsonDocument(reply.body.toArray())
                                                            : QJsonDocument(reply.body.toObject());
        response.body() = document.toJson(QJsonDocument::Compact).toStdString();
    }
    response.prepare_payload();
    sendMessage(std::move(response), keepAlive);
}

template <class Body>
void HttpConnection::sendMessage(http::response<Body> &&response, bool keepAlive)
{
    response.keep_alive(keepAlive);
    writeSome(std::make_shared<OutgoingResponse<Body>>(std::move(response)), keepAlive);
}

// Writes piece by piece, so a file is read from disk as it goes out and a client
// that stops reading is dropped after the transfer timeout.
template <class Body>
void HttpConnection::writeSome(std::shared_ptr<OutgoingResponse<Body>> outgoing, bool keepAlive)
{
    m_stream.expires_after(m_engine.limits().transferTimeout);
    http::async_write_some(m_stream, outgoing->serializer,
        [self = shared_from_this(), outgoing, keepAlive](
            beast::error_code error, std::size_t) mutable {
            if (error)
                return self->m_stream.close();
            if (!outgoing->serializer.is_done())
                return self->writeSome(std::move(outgoing), keepAlive);
            self->answered(keepAlive);
        });
}

void HttpConnection::sendPages(
    const ApiReply &reply, std::shared_ptr<ListPieces> pieces, QByteArray first, bool keepAlive)
{
    http::response<http::empty_body> response(http::status(unsigned(reply.status)), 11);
    response.set(http::field::content_type, "application/json");
    setHeaders(response, reply.headers);
    response.keep_alive(keepAlive);
    response.chunked(true);
    auto outgoing = std::make_shared<OutgoingResponse<http::empty_body>>(std::move(response));
    // The head and each chunk are written apart; waiting to join them with what
    // follows would hold each one until the client acknowledged the one before.
    beast::error_code ignored;
    m_stream.socket().set_option(tcp::no_delay(true), ignored);
    m_stream.expires_after(m_engine.limits().transferTimeout);
    http::async_write_header(m_stream, outgoing->serializer,
        [self = shared_from_this(), outgoing, pieces = std::move(pieces), first = std::move(first),
            keepAlive](beast::error_code error, std::size_t) mutable {
            if (error)
                return self->m_stream.close();
            self->writePiece(std::move(pieces), std::move(first), keepAlive);
        });
}

// One piece a chunk; an empty piece ends the list with the last chunk.
void HttpConnection::writePiece(
    std::shared_ptr<ListPieces> pieces, QByteArray piece, bool keepAlive)
{
    m_stream.expires_after(m_engine.limits().transferTimeout);
    if (piece.isEmpty()) {
        return asio::async_write(m_stream, http::make_chunk_last(),
            [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                if (error)
                    return self->m_stream.close();
                self->answered(keepAlive);
            });
    }
    auto bytes = std::make_shared<QByteArray>(std::move(piece));
    asio::async_write(m_stream,
        http::make_chunk(asio::const_buffer(bytes->constData(), std::size_t(bytes->size()))),
        [self = shared_from_this(), bytes, pieces = std::move(pieces), keepAlive](
            beast::error_code error, std::size_t) mutable {
            self->m_stream.expires_never();
            if (error)
                return self->m_stream.close();
            self->makePiece(std::move(pieces), keepAlive);
        });
}

void HttpConnection::makePiece(std::shared_ptr<ListPieces> pieces, bool keepAlive)
{
    m_engine.onWorker([self = shared_from_this(), pieces = std::move(pieces), keepAlive]() mutable {
        std::optional<QByteArray> piece = pieces->next();
        auto executor = self->m_stream.get_executor();
        asio::post(executor,
            [self = std::move(self), pieces = std::move(pieces), piece = std::move(piece),
                keepAlive]() mutable {
                if (!piece)
                    return self->m_stream.close();
                self->writePiece(std::move(pieces), std::move(*piece), keepAlive);
            });
    });
}
