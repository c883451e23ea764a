#include "areas/books/books.h"
#include "areas/books/books_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"

namespace {

using Method = ApiRouter::Method;

ApiReply library(ServerContext &context, const ApiRequest &request)
{
    return context.books.libraryOf(request.user().userId);
}

} // namespace

void addBookRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/books"), Access::Authenticated,
        withContext(context, library));
}
