#pragma once

#include "api_router.h"
#include "database.h"
#include "email_codes.h"
#include "login_throttle.h"
#include "realtime_hub.h"
#include "routes.h"
#include "server_options.h"
#include "sessions.h"
#include "users.h"

#include <QHttpServer>

// velunt-devserver as a whole: storage, services, REST routes and event channels,
// listening on 127.0.0.1 only.
class DevServer
{
public:
    explicit DevServer(ServerOptions options);

    // Opens the database, seeds, and listens; false with a message on failure.
    bool start(QString *error);
    quint16 port() const { return m_port; }

private:
    void addRoutes();
    void handleUnrouted(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    ServerOptions m_options;
    Database m_database;
    Users m_users { m_database };
    Sessions m_sessions { m_database, m_options.accessTokenLifetimeSeconds };
    EmailCodes m_emailCodes { m_database };
    LoginThrottle m_loginThrottle { m_database };
    ServerContext m_context { m_database, m_users, m_sessions, m_emailCodes, m_loginThrottle };
    ApiRouter m_router { m_sessions };
    QHttpServer m_http;
    RealtimeHub m_realtime { m_sessions };
    quint16 m_port = 0;
};
