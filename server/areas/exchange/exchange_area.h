#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the exchange area.

// The exchange feed.
void addExchangeRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see exchange_schema.cpp).
AreaSchema exchangeSchema();
