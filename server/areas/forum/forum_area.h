#pragma once

class ApiRouter;
struct ServerContext;

// The lists of the primary content: exchange, books, forum.
void addContentRoutes(ApiRouter &router, ServerContext &context);
