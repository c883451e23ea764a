#pragma once

#include "engine/beast_types.h"
#include "engine/engine_limits.h"

#include <QString>

#include <functional>
#include <thread>
#include <unordered_set>
#include <vector>

class ApiRouter;
class EventChannels;
class HttpConnection;

// The HTTP and WebSocket server on Boost.Beast. One I/O thread reads and writes
// every connection; route handlers run on a pool of worker threads, so a slow
// handler (a password hash) holds up only its own request. A request's head is
// read and checked before its body; bodies are read with size limits, uploads
// streamed to a file.
class HttpEngine
{
public:
    // workerFinished runs on each worker thread as it ends (to close what the
    // thread opened, such as its database connection).
    HttpEngine(ApiRouter &router, EventChannels &channels, EngineLimits limits, QString uploadDir,
        std::function<void()> workerFinished);
    ~HttpEngine();
    HttpEngine(const HttpEngine &) = delete;
    HttpEngine &operator=(const HttpEngine &) = delete;

    // Listens on 127.0.0.1; the port, 0 with the reason on failure.
    quint16 listen(quint16 port, QString *error);
    // Serves until SIGINT or SIGTERM (or stop()), then lets the workers finish.
    void run();
    // Safe from any thread.
    void stop();

    ApiRouter &router() const { return m_router; }
    EventChannels &channels() const { return m_channels; }
    const EngineLimits &limits() const { return m_limits; }
    const QString &uploadDir() const { return m_uploadDir; }
    quint16 port() const { return m_port; }
    asio::io_context &io() { return m_io; }

    // Runs work on a worker thread.
    void onWorker(std::function<void()> work);

    // A connection's life, for the cap on open connections.
    void opened(HttpConnection *connection);
    void closed(HttpConnection *connection);

private:
    void accept();
    void admit(tcp::socket socket);
    void shutDown();
    bool evictIdle();

    ApiRouter &m_router;
    EventChannels &m_channels;
    std::function<void()> m_workerFinished;
    EngineLimits m_limits;
    QString m_uploadDir;
    // Declared before the I/O contexts: connections still held by their pending
    // work are destroyed with them, and unregister here as they go.
    std::unordered_set<HttpConnection *> m_connections;
    asio::io_context m_io { 1 };
    asio::io_context m_work;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    std::vector<std::thread> m_workers;
    tcp::acceptor m_acceptor { m_io };
    quint16 m_port = 0;
};
