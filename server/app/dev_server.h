#pragma once

#include "app/seed_staff.h"
#include "app/server_options.h"
#include "areas/admin/backups.h"
#include "areas/admin/incident_bundles.h"
#include "areas/admin/operations.h"
#include "areas/admin/recent_errors.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/email_codes.h"
#include "areas/auth/login_throttle.h"
#include "areas/auth/outbox.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/sessions.h"
#include "areas/auth/token_authenticator.h"
#include "areas/auth/users.h"
#include "areas/books/books.h"
#include "areas/chats/chats.h"
#include "areas/exchange/exchange.h"
#include "areas/forum/forum.h"
#include "areas/notifications/notifications.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/request_limits.h"
#include "realtime/event_hub.h"
#include "realtime/event_outbox.h"
#include "storage/database.h"

#include <memory>

class HttpEngine;

// velunt-devserver as a whole: storage, services, REST routes and event channels,
// listening on 127.0.0.1 only.
class DevServer
{
public:
    explicit DevServer(ServerOptions options);
    ~DevServer();

    // Opens the database, seeds, and listens; false with a message on failure.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    // Serves until the process is asked to stop (SIGINT, SIGTERM) or stop() is called.
    void run();
    // Safe from any thread once started.
    void stop();
    const ApiRouter &router() const { return m_router; }
    // The staff accounts --seed-demo made sure of at start, for the console.
    const QList<SeededStaffAccount> &seededStaff() const { return m_seededStaff; }

private:
    // Server errors of requests and jobs go to the recent errors.
    void watchFailures();

    ServerOptions m_options;
    Database m_database;
    Users m_users { m_database };
    Sessions m_sessions { m_database, m_options.accessTokenLifetimeSeconds,
        m_options.lastSeenIntervalSeconds };
    Outbox m_outbox { m_options.dataDir };
    EmailCodes m_emailCodes { m_database, m_outbox };
    LoginThrottle m_loginThrottle { m_database };
    SecondFactors m_secondFactors { m_database };
    RequestLimits m_requestLimits { m_options.accountRequestsPerMinute };
    Chats m_chats { m_database };
    Notifications m_notifications { m_database };
    Exchange m_exchange { m_database, m_options.dataDir };
    Books m_books { m_database };
    Forum m_forum { m_database };
    TokenAuthenticator m_authenticator { m_sessions, m_users };
    ApiRouter m_router { m_authenticator };
    EventHub m_realtime { m_authenticator, [this](const QString &chatId, const QString &userId) {
                             m_chats.requireMember(chatId, userId);
                         } };
    WorkerQueue m_workerQueue { m_database };
    WorkerPool m_workerPool { m_database, m_workerQueue };
    Backups m_backups { m_database, m_options.dataDir, m_options.backupIntervalSeconds };
    RecentErrors m_recentErrors;
    IncidentBundles m_incidentBundles { m_options.dataDir };
    Operations m_operations { m_workerQueue, m_workerPool, m_backups, m_recentErrors,
        m_incidentBundles, {} };
    // Before the engine: the engine's sockets, destroyed first, still report
    // the events they hold to it.
    EventOutbox m_events { m_database, m_realtime };
    ServerContext m_context { m_options, m_database, m_users, m_sessions, m_emailCodes,
        m_loginThrottle, m_secondFactors, m_requestLimits, m_chats, m_notifications, m_exchange,
        m_books, m_forum, m_realtime, m_operations, m_events };
    QList<SeededStaffAccount> m_seededStaff;
    std::unique_ptr<HttpEngine> m_engine;
    quint16 m_port = 0;
};
