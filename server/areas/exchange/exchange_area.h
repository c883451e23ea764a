#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the exchange area.

// The exchange: the feed, uploads, publishing, reactions, downloads and
// saving a card's file into the cloud.
void addExchangeRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see exchange_schema.cpp).
AreaSchema exchangeSchema();
