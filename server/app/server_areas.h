#pragma once

class ApiRouter;
struct ServerContext;

// Adds the routes of every area; the test routes too when testMode is set.
void addAreaRoutes(ApiRouter &router, ServerContext &context, bool testMode);
