#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the chats area.

// Chats and their messages: list, send, forward, create, mark read.
void addChatRoutes(ApiRouter &router, ServerContext &context);
