// The database's backups as the operations console sees them.
#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/backups.h"
#include "areas/admin/operations.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

// Worked out anew for each request, so it shows the backups as they are now.
ApiReply status(ServerContext &context, const ApiRequest &)
{
    return context.operations.backups.status();
}

} // namespace

// Offers reading only: making, verifying and pruning copies have no route here.
void addBackupRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(ApiRouter::Method::Get, QStringLiteral("/api/admin/backups/status"),
        Access::Admin { AdminLevel::operations }, withContext(context, status));
}
