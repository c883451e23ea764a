#pragma once

class ApiRouter;
struct ServerContext;

// Shortcuts for integration tests; only added with --test-mode.
void addTestRoutes(ApiRouter &router, ServerContext &context);
