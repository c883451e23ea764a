#pragma once

class ApiRouter;
struct ServerContext;

// The calls area as the composition takes it.

// Calls of the chats and their signalling.
void addCallRoutes(ApiRouter &router, ServerContext &context);
