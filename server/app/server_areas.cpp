/*
 * Gathers what the separate areas offer into the two lists a server start needs: their routes and
 * their database schemas. Each area supplies a plain function for either, and nothing is kept here
 * between calls. The order of the routes is free, while that of the schemas is part of the result.
 */
#include "app/server_areas.h"

#include "app/test_routes.h"
#include "areas/account_security/account_security_area.h"
#include "areas/admin/admin_area.h"
#include "areas/auth/auth_area.h"
#include "areas/books/books_area.h"
#include "areas/calls/calls_area.h"
#include "areas/chats/chats_area.h"
#include "areas/exchange/exchange_area.h"
#include "areas/files/files_area.h"
#include "areas/forum/forum_area.h"
#include "areas/notifications/notifications_area.h"
#include "areas/privacy/privacy_area.h"
#include "realtime/event_outbox_rows.h"

void addAreaRoutes(ApiRouter &router, ServerContext &context, bool testMode)
{
    using AddRoutes = void (*)(ApiRouter &, ServerContext &);
    // The one list of the server's routes, area by area. Their order does not
    // matter: a route registered twice stops the start, and a literal segment
    // wins over "{}" whichever came first.
    const AddRoutes areas[] = {
        addAuthRoutes,
        addProfileRoutes,
        addExchangeRoutes,
        addBookRoutes,
        addForumRoutes,
        addCloudFileRoutes,
        addChatRoutes,
        addNotificationRoutes,
        addSecurityRoutes,
        addCredentialRoutes,
        addPrivacyRoutes,
        addCallRoutes,
        addAuditRoutes,
        addStoragePolicyRoutes,
        addWorkerRoutes,
        addBackupRoutes,
        addIncidentRoutes,
        addOutboxRoutes,
    };
    // Every entry has the same signature, so a new area's routes need only a line in the array
    // above.
    for (const AddRoutes add : areas)
        add(router, context);
    if (testMode)
        addTestRoutes(router, context);
}

// Put a new schema after those whose tables its steps change; sorting this list by name could
// break that.
QList<AreaSchema> areaSchemas()
{
    return {
        authSchema(),
        accountSecuritySchema(),
        filesSchema(),
        exchangeSchema(),
        booksSchema(),
        forumSchema(),
        chatsSchema(),
        notificationsSchema(),
        auditSchema(),
        workerSchema(),
        eventOutboxSchema(),
    };
}
