/*
 * Starts the server in one fixed order: database, seeds, routes, then the port. The first step
 * that fails ends the start, and the port opens last, so no request meets a half-filled route
 * table. Requests left over by the HTTP server's own router are then split between the event
 * channels and the JSON router.
 */
#include "dev_server.h"

#include "seed.h"

#include <QHostAddress>

DevServer::DevServer(ServerOptions options)
    : m_options(std::move(options))
{ }

bool DevServer::start(QString *error)
{
    if (!m_database.open(m_options.dataDir, error))
        return false;
    // A failed statement throws DatabaseError; caught here, it becomes a message and false like
    // the other failed steps.
    try {
        seedForumCategories(m_database);
        if (m_options.seedDemo
            && !seedDemoAccount(m_users, m_options.demoEmail, m_options.demoPassword, error))
            return false;
        seedDemoChats(m_context);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    addRoutes();
    m_port = m_http.listen(QHostAddress::LocalHost, m_options.port);
    // listen() returns 0 on failure. Its result is kept because an option of 0 lets the system
    // choose the port.
    if (m_port == 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.port);
        return false;
    }
    return true;
}

void DevServer::addRoutes()
{
    addAuthRoutes(m_router, m_context);
    addProfileRoutes(m_router, m_context);
    addContentRoutes(m_router, m_context);
    addChatRoutes(m_router, m_context);
    addNotificationRoutes(m_router, m_context);
    addCallRoutes(m_router, m_context);
    if (m_options.testMode)
        addTestRoutes(m_router, m_context);
    m_realtime.install(m_http);
    // QHttpServer's own router holds only the WebSocket upgrade; every other
    // request arrives here, where ApiRouter gives all answers the same JSON form.
    m_http.setMissingHandler(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            handleUnrouted(request, std::move(responder));
        });
}

void DevServer::handleUnrouted(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    if (RealtimeHub::isEventsPath(request.url()))
        m_realtime.refuse(request, std::move(responder));
    else
        m_router.dispatch(request, std::move(responder));
}
