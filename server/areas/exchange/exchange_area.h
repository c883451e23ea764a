#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the exchange area.

// The exchange feed.
void addExchangeRoutes(ApiRouter &router, ServerContext &context);
