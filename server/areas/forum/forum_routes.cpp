#include "areas/forum/forum.h"
#include "areas/forum/forum_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

ApiReply categories(ServerContext &context, const ApiRequest &)
{
    return context.forum.categories();
}

// Optional filters: "category" (an id; "all" means none) and "q".
ApiReply topics(ServerContext &context, const ApiRequest &request)
{
    QString category = request.queryValue(QStringLiteral("category")).trimmed();
    if (category == QLatin1String("all"))
        category.clear();
    return context.forum.topics(category, request.queryValue(QStringLiteral("q")).trimmed());
}

} // namespace

void addForumRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/forum/categories"), Access::Authenticated,
        withContext(context, categories));
    router.add(Method::Get, QStringLiteral("/api/forum/topics"), Access::Authenticated,
        withContext(context, topics));
}
