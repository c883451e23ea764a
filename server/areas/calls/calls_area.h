#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the calls area.

// Calls of the chats and their signalling.
void addCallRoutes(ApiRouter &router, ServerContext &context);
