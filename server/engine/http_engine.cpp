#include "engine/http_engine.h"

#include "engine/event_channels.h"
#include "engine/http_connection.h"

#include <QDir>
#include <QFile>

#include <boost/asio/signal_set.hpp>

#include <cstdio>

namespace {

// The upload folder holds the bodies of requests under way. None is at start, so
// whatever is there was left by a server that was killed while receiving it.
void removeUnfinishedUploads(const QString &uploadDir)
{
    const QDir folder(uploadDir);
    for (const QString &name : folder.entryList({ QStringLiteral("*.part") }, QDir::Files))
        QFile::remove(folder.filePath(name));
}

} // namespace

HttpEngine::HttpEngine(ApiRouter &router, EventChannels &channels, EngineLimits limits,
    QString uploadDir, std::function<void()> workerFinished)
    : m_router(router)
    , m_channels(channels)
    , m_workerFinished(std::move(workerFinished))
    , m_limits(limits)
    , m_uploadDir(std::move(uploadDir))
    , m_workGuard(asio::make_work_guard(m_work))
{
    removeUnfinishedUploads(m_uploadDir);
    for (int i = 0; i < m_limits.workerThreads; ++i) {
        m_workers.emplace_back([this] {
            m_work.run();
            m_workerFinished();
        });
    }
}

HttpEngine::~HttpEngine()
{
    m_workGuard.reset();
    m_work.stop();
    for (std::thread &worker : m_workers)
        worker.join();
}

quint16 HttpEngine::listen(quint16 port, QString *error)
{
    beast::error_code failure;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    m_acceptor.open(endpoint.protocol(), failure);
    if (!failure)
        m_acceptor.set_option(asio::socket_base::reuse_address(true), failure);
    if (!failure)
        m_acceptor.bind(endpoint, failure);
    if (!failure)
        m_acceptor.listen(asio::socket_base::max_listen_connections, failure);
    if (failure) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(QString::fromStdString(failure.message()));
        return 0;
    }
    m_port = m_acceptor.local_endpoint().port();
    accept();
    return m_port;
}

void HttpEngine::run()
{
    asio::signal_set stopSignals(m_io, SIGINT, SIGTERM);
    stopSignals.async_wait([this](beast::error_code error, int) {
        if (!error)
            shutDown();
    });
    m_io.run();
    m_workGuard.reset();
    m_work.stop();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
}

void HttpEngine::stop()
{
    asio::post(m_io, [this] { shutDown(); });
}

// The event channels are let go while the I/O context they run on still stands;
// what else waits on it ends when the context goes.
void HttpEngine::shutDown()
{
    beast::error_code ignored;
    m_acceptor.close(ignored);
    m_channels.closeAll();
    m_io.stop();
}

void HttpEngine::onWorker(std::function<void()> work)
{
    asio::post(m_work, std::move(work));
}

void HttpEngine::opened(HttpConnection *connection)
{
    m_connections.insert(connection);
}

void HttpEngine::closed(HttpConnection *connection)
{
    m_connections.erase(connection);
}

void HttpEngine::accept()
{
    m_acceptor.async_accept(m_io, [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted)
            return;
        if (!error)
            admit(std::move(socket));
        accept();
    });
}

// At the cap a newcomer still gets in when some connection only waits: the one
// that waited longest without a request goes (one that never sent a full head
// before one that sent requests earlier). Otherwise the newcomer is turned away.
void HttpEngine::admit(tcp::socket socket)
{
    if (m_connections.size() >= std::size_t(m_limits.maxConnections) && !evictIdle()) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    std::make_shared<HttpConnection>(std::move(socket), *this)->start();
}

bool HttpEngine::evictIdle()
{
    HttpConnection *oldest = nullptr;
    for (HttpConnection *connection : m_connections) {
        if (!connection->waitingForRequest())
            continue;
        if (!oldest || connection->evictsBefore(*oldest))
            oldest = connection;
    }
    if (!oldest)
        return false;
    oldest->evict();
    return true;
}
