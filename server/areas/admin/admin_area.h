#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the administration area.

// The realtime delivery console: the event outbox's summary and its three actions.
void addOutboxRoutes(ApiRouter &router, ServerContext &context);
