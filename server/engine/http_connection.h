#pragma once

#include "engine/api_router.h"
#include "engine/beast_types.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class HttpEngine;
struct ChannelGrant;
class ListPieces;
template <class Body> struct OutgoingResponse;

// One client connection, on the I/O thread: reads a request head, checks it,
// reads the body the route takes (JSON into memory up to its limit, uploads into
// a file), hands the request to a worker and writes the answer, then waits for
// the next request. A body that may not be read is answered without reading it.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>
{
public:
    HttpConnection(tcp::socket socket, HttpEngine &engine);
    ~HttpConnection();

    void start();

    // Waiting for a request head, so closing it loses no work.
    bool waitingForRequest() const { return m_state == State::WaitingForHead; }
    // Whether this waiting connection should be closed before the other one.
    bool evictsBefore(const HttpConnection &other) const;
    void evict();

private:
    enum class State { WaitingForHead, Busy, Closing };
    using Clock = std::chrono::steady_clock;
    using HeadParser = http::request_parser<http::empty_body>;

    void readHead(std::chrono::seconds timeout);
    void onHead();
    void refuseHost();
    void openEvents();
    void readJsonBody(const ApiRouter::Route &route, QStringList pathArgs);
    void checkUpload(const ApiRouter::Route &route, QStringList pathArgs);
    void readUpload(const ApiRouter::Route &route, ApiRequest request, qint64 limit);
    template <class Parser, class Done> void readBody(std::shared_ptr<Parser> parser, Done done);
    void releaseBodyRoom();
    // Runs work on a worker and sends what it answers; keepAlive false ends the
    // connection after the answer.
    void answer(std::function<ApiReply()> work, bool keepAlive);
    void send(const ApiReply &reply, bool keepAlive);
    template <class Body> void sendMessage(http::response<Body> &&response, bool keepAlive);
    template <class Body>
    void writeSome(std::shared_ptr<OutgoingResponse<Body>> outgoing, bool keepAlive);
    void sendPages(const ApiReply &reply, std::shared_ptr<ListPieces> pieces, QByteArray first,
        bool keepAlive);
    void writePiece(std::shared_ptr<ListPieces> pieces, QByteArray piece, bool keepAlive);
    void makePiece(std::shared_ptr<ListPieces> pieces, bool keepAlive);
    void answered(bool keepAlive);
    void upgrade(const ChannelGrant &grant);
    void closeAfterAnswer();
    void drain();

    tcp::endpoint m_peer;
    beast::tcp_stream m_stream;
    HttpEngine &m_engine;
    beast::flat_buffer m_buffer; // bounded: a request head and one piece of a body
    std::optional<HeadParser> m_head;
    RequestHead m_requestHead;
    State m_state = State::WaitingForHead;
    Clock::time_point m_waitingSince = Clock::now();
    bool m_servedAny = false;
    std::array<char, 16 * 1024> m_drainBuffer {};
    std::size_t m_drained = 0;
};
