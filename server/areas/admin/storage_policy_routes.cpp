#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/admin/storage_policy.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

StoragePolicy policyOf(const ServerContext &context)
{
    return StoragePolicy(context.options.dataDir, context.options.storageRoots);
}

ApiReply current(ServerContext &context, const ApiRequest &)
{
    const StoragePolicy policy = policyOf(context);
    return policy.toJson(policy.read());
}

// The facts of a change: each value given, and what it was before.
QJsonObject changeDetails(const StoragePolicyChange &change, const StoragePolicySettings &before,
    const StoragePolicySettings &after)
{
    QJsonObject details;
    if (change.autoDiscoverDrives) {
        details.insert(QStringLiteral("auto_discover_drives"), after.autoDiscoverDrives);
        details.insert(QStringLiteral("previous_auto_discover_drives"), before.autoDiscoverDrives);
    }
    if (change.autoDiscoverMinFreeGb) {
        details.insert(QStringLiteral("auto_discover_min_free_gb"), after.autoDiscoverMinFreeGb);
        details.insert(
            QStringLiteral("previous_auto_discover_min_free_gb"), before.autoDiscoverMinFreeGb);
    }
    if (before.readError)
        details.insert(QStringLiteral("replaced_unreadable_file"), true);
    return details;
}

// Only the members given change. A body with none changes nothing and records
// nothing. Over a policy file that could not be read, the change starts from
// the defaults and a fresh file replaces the unreadable one.
ApiReply update(ServerContext &context, const ApiRequest &request)
{
    const StoragePolicyChange change = StoragePolicyChange::fromBody(request.body);
    const StoragePolicy policy = policyOf(context);
    if (change.isEmpty())
        return policy.toJson(policy.read());
    // The row goes in before the file: a file that cannot be written fails the
    // request, and the failure takes the row back with it.
    const auto recordChange
        = [&](const StoragePolicySettings &before, const StoragePolicySettings &after) {
              Audit::record(context.database, request.user().userId,
                  QStringLiteral("storage_policy.updated"), QStringLiteral("storage-policy"),
                  changeDetails(change, before, after));
          };
    return policy.toJson(policy.apply(change, recordChange));
}

} // namespace

void addStoragePolicyRoutes(ApiRouter &router, ServerContext &context)
{
    const QString path = QStringLiteral("/api/admin/quorix/storage-policy");
    router.add(
        Method::Get, path, Access::Admin { AdminLevel::operations }, withContext(context, current));
    router.add(
        Method::Patch, path, Access::Admin { AdminLevel::incidents }, withContext(context, update));
}
