/*
 * Serves the two profile routes, one reading and one changing the caller's own account. Both find
 * the account through signedInUser, so the request cannot pick another user, and both answer with
 * the JSON of Users::toJson.
 */
#include "areas/auth/auth_area.h"
#include "areas/auth/users.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

ApiReply me(ServerContext &context, const ApiRequest &request)
{
    return context.users.toJson(signedInUser(context, request));
}

ApiReply updateProfile(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    // The values are matched to the fields of ProfileChange by position, so their order here must
    // follow its declaration.
    const ProfileChange change {
        Body::optionalText(request.body, QStringLiteral("username")),
        Body::optionalText(request.body, QStringLiteral("first_name")),
        Body::optionalText(request.body, QStringLiteral("last_name")),
        Body::optionalText(request.body, QStringLiteral("language")),
    };
    return context.users.toJson(context.users.updateProfile(user.id, change));
}

} // namespace

void addProfileRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/auth/me"), Access::Authenticated,
        withContext(context, me));
    router.add(Method::Patch, QStringLiteral("/api/profile"), Access::Authenticated,
        withContext(context, updateProfile));
}
