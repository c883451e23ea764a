#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the books area.

// The caller's library.
void addBookRoutes(ApiRouter &router, ServerContext &context);
