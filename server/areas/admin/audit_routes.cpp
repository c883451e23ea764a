/*
 * Serves the audit summary to administrators from the operations level up; the reply is made from
 * ready JSON text, since a QJsonObject would lose the order of by_action.
 */
#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

ApiReply summary(ServerContext &context, const ApiRequest &)
{
    return ApiReply::fromJsonText(Audit::summaryJson(context.database));
}

} // namespace

void addAuditRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(ApiRouter::Method::Get, QStringLiteral("/api/admin/audit/summary"),
        Access::Admin { AdminLevel::operations }, withContext(context, summary));
}
