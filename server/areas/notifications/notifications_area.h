#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the notifications area.

// The notification summary and list.
void addNotificationRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see notifications_schema.cpp).
AreaSchema notificationsSchema();
