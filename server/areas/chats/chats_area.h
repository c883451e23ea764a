#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the chats area.

// Chats and their messages: list, send, forward, create, mark read.
void addChatRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see chats_schema.cpp).
AreaSchema chatsSchema();
