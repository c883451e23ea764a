#pragma once

class ApiRouter;
struct ServerContext;

// The privacy area as the composition takes it.

// Privacy settings and the user search.
void addPrivacyRoutes(ApiRouter &router, ServerContext &context);
