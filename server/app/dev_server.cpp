/*
 * Wires the services together and brings the server up in a fixed order: database, routes and
 * jobs, seeds, listening socket, workers. Requests and jobs report failures through listeners into
 * one list of recent errors, and ended sessions are passed on to the realtime hub. start must have
 * succeeded before run or stop is called, since both use the engine it creates.
 */
#include "app/dev_server.h"

#include "app/seed.h"
#include "app/server_areas.h"
#include "app/server_jobs.h"
#include "areas/files/cloud_files.h"
#include "engine/http_engine.h"

#include <QDir>

namespace {

// All of a request's writes are one transaction. A refusal keeps them: the
// handlers decide a refusal before they write, but for the writes that record
// it (a wrong guess counted, a code spent, a reused token's session ended).
// Any other failure undoes them all.
ApiRouter::HandlerScope oneTransactionPerRequest(const Database &database)
{
    // The database is captured by reference, so it must outlive the router that holds this scope.
    return [&database](const std::function<ApiReply()> &handler) {
        RequestWrites writes(database);
        try {
            ApiReply reply = handler();
            // Committed before the reply is returned, so a commit that throws replaces the success
            // answer with a failure.
            writes.commit();
            return reply;
        } catch (const ApiError &) {
            writes.commit();
            throw;
        }
    };
}

} // namespace

DevServer::DevServer(ServerOptions options)
    : m_options(std::move(options))
{
    m_sessions.setEndListener(
        [this](const QStringList &sessionIds) { m_realtime.endSessions(sessionIds); });
}

// The workers end first: their jobs use every service.
DevServer::~DevServer()
{
    // Also reached when start failed or was never called, so stopping a pool that never started
    // has to work.
    m_workerPool.stop();
}

void DevServer::watchFailures()
{
    m_router.setFailureListener(
        [this](const ApiRouter::Route &route, int status, const QString &error) {
            // Records the route's pattern rather than the requested path.
            m_recentErrors.recordRequest(
                ApiRouter::methodName(route.method), route.pattern, status, error);
        });
    m_workerPool.setFailureListener([this](const QString &kind, const QString &error) {
        m_recentErrors.recordFailure(QStringLiteral("task ") + kind, error);
    });
}

bool DevServer::start(QString *error)
{
    if (!m_database.open(m_options.dataDir, areaSchemas(), error))
        return false;
    try {
        m_events.start();
        addAreaRoutes(m_router, m_context, m_options.testMode);
        m_router.setHandlerScope(oneTransactionPerRequest(m_database));
        m_operations.configuration = shareableConfiguration(m_options);
        watchFailures();
        addServerJobs(m_workerPool, m_context, m_options.testMode);
        // No engine exists yet, so no upload of this process can be under way while files are
        // removed.
        CloudFiles(m_database, m_options.dataDir).removeUnclaimedFiles();
        // Runs with or without demo data, and before the demo forum, whose topics go into these
        // categories.
        seedForumCategories(m_forum);
        // Comes before the other demo seeds: those for chats, exchange and forum look the account
        // up and do nothing without it.
        if (m_options.seedDemo
            && !seedDemoAccount(m_users, m_options.demoEmail, m_options.demoPassword, error))
            return false;
        m_seededStaff = seedStaffAccounts(m_context);
        seedDemoChats(m_context);
        seedDemoExchange(m_context);
        seedDemoLibrary(m_context);
        seedDemoForum(m_context);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    m_engine = std::make_unique<HttpEngine>(m_router, m_realtime, m_options.engineLimits,
        QDir(m_options.dataDir).filePath(QStringLiteral("uploads")),
        [this] { m_database.closeThreadConnection(); });
    // Zero means listening failed, with the reason in error.
    m_port = m_engine->listen(m_options.port, error);
    if (m_port == 0)
        return false;
    // Must precede the pool's start: while no worker of this process runs, none of its own jobs
    // can be mistaken for abandoned.
    m_workerQueue.releaseAbandoned();
    m_workerPool.start();
    return true;
}

void DevServer::run()
{
    m_engine->run();
}

void DevServer::stop()
{
    m_engine->stop();
}
