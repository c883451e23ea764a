#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the notifications area.

// The notification summary and list.
void addNotificationRoutes(ApiRouter &router, ServerContext &context);
