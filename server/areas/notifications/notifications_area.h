#pragma once

class ApiRouter;
struct ServerContext;

// The notifications area as the composition takes it.

// The notification summary and list.
void addNotificationRoutes(ApiRouter &router, ServerContext &context);
