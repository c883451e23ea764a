#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the privacy area.

// Privacy settings and the user search.
void addPrivacyRoutes(ApiRouter &router, ServerContext &context);
