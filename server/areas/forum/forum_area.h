#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the forum area.

// The forum's categories and topics.
void addForumRoutes(ApiRouter &router, ServerContext &context);
