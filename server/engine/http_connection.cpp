/*
 * Takes an HTTP connection through its requests: the head is read and checked, then the request
 * goes to an event channel, a JSON body read or an upload, and the answer leads either back to the
 * next head or to a drained close. The stream, buffer and state are touched on the I/O thread
 * alone; routing work runs on a worker, which posts its result back to the stream's executor.
 * Pending handlers hold a shared pointer to the connection, so it lives as long as one is
 * outstanding and unregisters itself from the engine when the last lets go.
 */
#include "engine/http_connection.h"

#include "engine/event_channels.h"
#include "engine/event_socket.h"
#include "engine/http_engine.h"
#include "engine/list_pieces.h"
#include "engine/secrets.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>

#include <limits>
#include <utility>

namespace {

// After an answer that ends the connection, what the client still sends is read
// and dropped for a moment, so the closing socket does not reset the answer away.
constexpr std::size_t maxDrainedBytes = 8 * 1024 * 1024;
constexpr std::chrono::seconds drainTime { 2 };

// A body is read in pieces of up to this size, Beast's largest single read,
// so an upload costs a read and a file write per 64 KiB rather than per few
// hundred bytes. The room is given back once the body is in.
constexpr std::size_t bodyPieceBytes = 64 * 1024;

// Copies by explicit length, since a string_view need not end in a null byte. The copy also lets
// the result outlive the parser the text came from.
QByteArray bytesOf(beast::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Splits the target at its first question mark: "/a?b=1" gives path "/a" and query "b=1", and a
// target without one gets an empty query. Nothing is percent-decoded here.
RequestHead headOf(const http::request<http::empty_body> &request, const tcp::endpoint &peer)
{
    RequestHead head;
    head.method = bytesOf(request.method_string());
    const QByteArray target = bytesOf(request.target());
    const qsizetype query = target.indexOf('?');
    head.path = query < 0 ? target : target.left(query);
    head.query = query < 0 ? QByteArray() : target.mid(query + 1);
    for (const auto &field : request)
        head.headers.append({ bytesOf(field.name_string()), bytesOf(field.value()) });
    head.peer = QHostAddress(QString::fromStdString(peer.address().to_string()));
    return head;
}

// Only the loopback names this server listens under, so a page that rebinds its
// own domain name to 127.0.0.1 cannot talk to the server from a browser. Any
// port: a local proxy in front of the server forwards the name it was called by.
bool isAllowedHost(const QByteArray &host)
{
    QByteArray name = host.trimmed().toLower();
    // Cuts off the port: "localhost:8080" becomes "localhost". A name ending in a bracket is an
    // IPv6 literal whose last colon belongs to the address, so it stays whole and then fails the
    // comparison below, as an empty host does.
    const qsizetype colon = name.lastIndexOf(':');
    if (colon >= 0 && !name.endsWith(']'))
        name.truncate(colon);
    return name == "127.0.0.1" || name == "localhost";
}

// Parameters after the semicolon are ignored, so "application/json; charset=utf-8" passes. A
// missing value leaves an empty first part and is refused.
bool isJsonContentType(const QByteArray &contentType)
{
    return contentType.split(';').first().trimmed().toLower() == "application/json";
}

// Tells a parse error, which deserves a 400, from a connection that just ended. Both share Beast's
// HTTP error category, so the two end-of-input codes are excluded by name; timeouts and socket
// errors belong to other categories.
bool isMalformed(const beast::error_code &error)
{
    const beast::error_code endOfStream = http::error::end_of_stream;
    return error && error.category() == endOfStream.category() && error != endOfStream
        && error != http::error::partial_message;
}

ApiReply refusal(int status, const char *detail)
{
    return errorReply(ApiError(status, QString::fromLatin1(detail)));
}

} // namespace

// The buffer's maximum leaves room for a full head plus one body piece. The engine keeps a raw
// pointer from here on, which the destructor must take back.
HttpConnection::HttpConnection(tcp::socket socket, HttpEngine &engine)
    : m_stream(std::move(socket))
    , m_engine(engine)
    , m_buffer(engine.limits().maxHeaderBytes + bodyPieceBytes)
{
    beast::error_code ignored;
    // A client may already be gone by now; the error is ignored and the first read then ends the
    // connection.
    m_peer = m_stream.socket().remote_endpoint(ignored);
    m_engine.opened(this);
}

HttpConnection::~HttpConnection()
{
    m_engine.closed(this);
}

void HttpConnection::start()
{
    readHead(m_engine.limits().headerTimeout);
}

// A connection that has not yet been answered goes before one that has, however recently it
// arrived. Between two of the same kind, the one waiting longer goes first.
bool HttpConnection::evictsBefore(const HttpConnection &other) const
{
    if (m_servedAny != other.m_servedAny)
        return !m_servedAny;
    return m_waitingSince < other.m_waitingSince;
}

void HttpConnection::evict()
{
    // Set before the close for two reasons: the pending head read sees it and returns without
    // answering, and the engine no longer counts this connection as waiting, so the next newcomer
    // does not pick it again before it is destroyed.
    m_state = State::Closing;
    m_stream.close();
}

void HttpConnection::readHead(std::chrono::seconds timeout)
{
    m_state = State::WaitingForHead;
    m_waitingSince = Clock::now();
    // A parser serves a single message, so each request gets a new one. The buffer is kept, as it
    // may already hold the start of the next request.
    m_head.emplace();
    m_head->header_limit(std::uint32_t(m_engine.limits().maxHeaderBytes));
    // Body sizes are checked per route once the head is known.
    m_head->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Set once for the whole head, not per read, so a client sending a byte at a time cannot
    // extend it. On a kept connection it also covers the idle wait before the head.
    m_stream.expires_after(timeout);
    http::async_read_header(m_stream, m_buffer, *m_head,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (self->m_state == State::Closing)
                return;
            // Must come before the malformed check: this code is in the same category and would
            // otherwise be answered with 400.
            if (error == http::error::header_limit)
                return self->send(refusal(431, "headers_too_large"), false);
            if (isMalformed(error))
                return self->send(refusal(400, "bad_request"), false);
            if (error)
                return self->m_stream.close();
            self->onHead();
        });
}

void HttpConnection::onHead()
{
    m_state = State::Busy;
    // The time a worker takes is not bounded by the stream's timeout; each later read or write
    // sets its own.
    m_stream.expires_never();
    m_requestHead = headOf(m_head->get(), m_peer);
    const bool bodyless = m_head->is_done();
    // A refusal leaves the body unread, and its bytes would be taken for the next request head. So
    // the connection survives a refusal only when there is no body.
    const bool keepAlive = bodyless && m_head->get().keep_alive();
    if (!isAllowedHost(headerValue(m_requestHead.headers, "host")))
        return send(refusal(403, "forbidden_host"), false);
    if (m_engine.channels().isChannelPath(m_requestHead.path))
        return openEvents();
    QStringList pathArgs;
    const ApiRouter::Route *route = nullptr;
    try {
        // The route is passed on by reference into later handlers and workers, so the router's
        // routes must stay in place while requests run.
        route = &m_engine.router().find(m_requestHead, &pathArgs);
    } catch (const ApiError &refused) {
        return send(errorReply(refused), keepAlive);
    }
    if (route->uploadCheck)
        return checkUpload(*route, std::move(pathArgs));
    readJsonBody(*route, std::move(pathArgs));
}

void HttpConnection::openEvents()
{
    EventChannels &channels = m_engine.channels();
    m_engine.onWorker([self = shared_from_this(), &channels, head = m_requestHead]() mutable {
        ChannelGrant grant;
        std::optional<ApiReply> refused;
        try {
            grant = channels.grant(head);
        } catch (const ApiError &error) {
            refused = errorReply(error);
        } catch (const std::exception &) {
            refused = refusal(500, "internal_error");
        }
        // Fetched before self is moved into the posted handler. That move also leaves the worker
        // without a reference, so the connection is destroyed on the I/O thread, where the
        // engine's unguarded set of connections may be changed.
        auto executor = self->m_stream.get_executor();
        asio::post(executor,
            [self = std::move(self), grant = std::move(grant), refused = std::move(refused)] {
                if (refused)
                    return self->send(*refused, false);
                self->upgrade(grant);
            });
    });
}

void HttpConnection::upgrade(const ChannelGrant &grant)
{
    // The stream moves into the event socket, so nothing here may use it afterwards. With no
    // handler left, this connection is destroyed and its place under the connection cap is freed.
    m_state = State::Closing;
    auto socket = std::make_shared<EventSocket>(
        std::move(m_stream), m_engine.channels(), grant, m_engine.limits());
    socket->accept(m_head->release());
}

void HttpConnection::readJsonBody(const ApiRouter::Route &route, QStringList pathArgs)
{
    const bool carriesBody = ApiRouter::carriesBody(m_requestHead.method);
    if (!m_head->is_done()) {
        if (carriesBody && !isJsonContentType(headerValue(m_requestHead.headers, "content-type")))
            return send(refusal(415, "json_content_type_required"), false);
        // A declared length is refused before any of the body is read. A chunked body declares
        // none and is caught by the parser's limit while it arrives.
        const auto declared = m_head->content_length();
        if (declared && *declared > std::uint64_t(ApiRouter::maxJsonBodyBytes))
            return send(refusal(413, "request_too_large"), false);
    }
    // The new parser takes over the state of the head already read. m_head is spent after this, so
    // later steps use m_requestHead or the new parser.
    auto parser = std::make_shared<http::request_parser<http::string_body>>(std::move(*m_head));
    parser->body_limit(std::uint64_t(ApiRouter::maxJsonBodyBytes));
    // The handler can hold a plain this because readBody keeps the connection alive until it has
    // called it.
    readBody(parser,
        [this, parser, &route, pathArgs = std::move(pathArgs), carriesBody](
            beast::error_code error) mutable {
            if (error == http::error::body_limit)
                return send(refusal(413, "request_too_large"), false);
            if (error)
                return m_stream.close();
            const ApiRouter &router = m_engine.router();
            answer(
                [&router, &route, head = m_requestHead, pathArgs = std::move(pathArgs),
                    body = QByteArray::fromStdString(parser->get().body()), carriesBody]() mutable {
                    // Runs before the body is parsed, so whatever it refuses is reported ahead of
                    // broken JSON.
                    ApiRequest request
                        = router.prepare(route, std::move(head), std::move(pathArgs));
                    if (carriesBody)
                        request.body = parseJsonBody(body);
                    return router.handle(route, request);
                },
                parser->get().keep_alive());
        });
}

// Settles on a worker whether the upload is allowed, and how large it may be, before its body is
// read. The request built here is carried on to readUpload.
void HttpConnection::checkUpload(const ApiRouter::Route &route, QStringList pathArgs)
{
    const ApiRouter &router = m_engine.router();
    m_engine.onWorker([self = shared_from_this(), &router, &route, head = m_requestHead,
                          pathArgs = std::move(pathArgs)]() mutable {
        std::optional<ApiRequest> request;
        qint64 limit = 0;
        std::optional<ApiReply> refused;
        try {
            request = router.prepare(route, std::move(head), std::move(pathArgs));
            limit = route.uploadCheck(*request);
        } catch (const ApiError &error) {
            refused = errorReply(error);
        } catch (const std::exception &) {
            refused = refusal(500, "internal_error");
        }
        auto executor = self->m_stream.get_executor();
        asio::post(executor,
            [self = std::move(self), &route, request = std::move(request), limit,
                refused = std::move(refused)]() mutable {
                if (refused)
                    return self->send(*refused, self->m_head->is_done());
                self->readUpload(route, std::move(*request), limit);
            });
    });
}

void HttpConnection::readUpload(const ApiRouter::Route &route, ApiRequest request, qint64 limit)
{
    const auto declared = m_head->content_length();
    // A negative limit counts as zero; cast directly, -1 would become the largest 64-bit number
    // and let any size through.
    if (declared && *declared > std::uint64_t(std::max<qint64>(limit, 0)))
        return send(refusal(413, "request_too_large"), false);
    QDir().mkpath(m_engine.uploadDir());
    const QString path
        = QDir(m_engine.uploadDir()).filePath(Secrets::newId() + QStringLiteral(".part"));
    auto parser = std::make_shared<http::request_parser<http::file_body>>(std::move(*m_head));
    parser->body_limit(std::uint64_t(std::max<qint64>(limit, 0)));
    beast::error_code opened;
    // write_new fails if the file already exists, so an upload cannot overwrite another one's
    // body.
    parser->get().body().open(
        QFile::encodeName(path).constData(), beast::file_mode::write_new, opened);
    if (opened)
        return send(refusal(500, "upload_failed"), false);
    request.bodyFile = path;
    readBody(parser,
        [this, parser, &route, request = std::move(request)](beast::error_code error) mutable {
            // Closed first, so the file is complete before a handler reads it and is no longer
            // held open when it is removed.
            parser->get().body().close();
            if (error) {
                QFile::remove(request.bodyFile);
                if (error == http::error::body_limit)
                    return send(refusal(413, "request_too_large"), false);
                return m_stream.close();
            }
            const ApiRouter &router = m_engine.router();
            answer(
                [&router, &route, request = std::move(request)] {
                    // The file goes when the handler returns or throws, so a handler that keeps
                    // the upload must have moved or copied it by then.
                    const auto removeBody = qScopeGuard([&] { QFile::remove(request.bodyFile); });
                    return router.handle(route, request);
                },
                parser->get().keep_alive());
        });
}

// Reads the body piece by piece; each piece must come within the transfer timeout.
template <class Parser, class Done>
void HttpConnection::readBody(std::shared_ptr<Parser> parser, Done done)
{
    if (parser->is_done()) {
        releaseBodyRoom();
        return done(beast::error_code {});
    }
    // Capped at the buffer's maximum size, so bytes already waiting in it make the piece smaller
    // instead of growing the buffer past its bound.
    m_buffer.reserve(std::min(m_buffer.size() + bodyPieceBytes, m_buffer.max_size()));
    m_stream.expires_after(m_engine.limits().transferTimeout);
    http::async_read_some(m_stream, m_buffer, *parser,
        [self = shared_from_this(), parser, done = std::move(done)](
            beast::error_code error, std::size_t) mutable {
            self->m_stream.expires_never();
            if (error) {
                self->releaseBodyRoom();
                return done(error);
            }
            self->readBody(std::move(parser), std::move(done));
        });
}

void HttpConnection::releaseBodyRoom()
{
    // Shrinking keeps unread bytes, which may begin the next request. A buffer that never outgrew
    // a head is left alone, sparing a reallocation.
    if (m_buffer.capacity() > m_engine.limits().maxHeaderBytes)
        m_buffer.shrink_to_fit();
}

// A list answered in pages makes its first piece here too, so a failure there
// is still answered with a status.
void HttpConnection::answer(std::function<ApiReply()> work, bool keepAlive)
{
    m_stream.expires_never();
    m_engine.onWorker([self = shared_from_this(), work = std::move(work), keepAlive]() mutable {
        ApiReply reply = answerOrRefuse(work);
        std::shared_ptr<ListPieces> pieces;
        std::optional<QByteArray> first;
        if (reply.pages) {
            pieces = std::make_shared<ListPieces>(std::exchange(reply.pages, {}));
            first = pieces->next();
            // No value means the piece could not be made; an empty piece is a valid one and ends
            // the list.
            if (!first)
                reply = refusal(500, "internal_error");
        }
        auto executor = self->m_stream.get_executor();
        asio::post(executor,
            [self = std::move(self), reply = std::move(reply), pieces = std::move(pieces),
                first = std::move(first), keepAlive]() mutable {
                if (first)
                    return self->sendPages(reply, std::move(pieces), std::move(*first), keepAlive);
                self->send(reply, keepAlive);
            });
    });
}

void HttpConnection::answered(bool keepAlive)
{
    // From now on this connection is evicted only after those that never got an answer.
    m_servedAny = true;
    if (keepAlive)
        readHead(m_engine.limits().idleTimeout);
    else
        closeAfterAnswer();
}

void HttpConnection::closeAfterAnswer()
{
    m_state = State::Closing;
    beast::error_code ignored;
    // Ends only the sending side: the client sees the answer finish while its remaining bytes can
    // still be read.
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // One deadline for the whole drain, as drain() does not renew it.
    m_stream.expires_after(drainTime);
    drain();
}

void HttpConnection::drain()
{
    m_stream.async_read_some(asio::buffer(m_drainBuffer),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            self->m_drained += bytes;
            // Reads bring at most 16 KiB, so a client that keeps sending is cut off after 513 full
            // ones, the first total above 8 MiB.
            if (error || self->m_drained > maxDrainedBytes)
                return self->m_stream.close();
            self->drain();
        });
}
