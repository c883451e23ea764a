#include "areas/exchange/exchange.h"
#include "areas/exchange/exchange_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

ApiReply feed(ServerContext &context, const ApiRequest &)
{
    return context.exchange.feed();
}

} // namespace

void addExchangeRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/exchange"), Access::Authenticated,
        withContext(context, feed));
}
