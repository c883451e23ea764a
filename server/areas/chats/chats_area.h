#pragma once

class ApiRouter;
struct ServerContext;

// The chats area as the composition takes it.

// Chats and their messages: list, send, forward, create, mark read.
void addChatRoutes(ApiRouter &router, ServerContext &context);
