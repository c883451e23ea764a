#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// Adds the routes of every area; the test routes too when testMode is set.
void addAreaRoutes(ApiRouter &router, ServerContext &context, bool testMode);

// Every area's schema, in the order the database applies them: an area whose
// steps change another area's tables comes after it.
QList<AreaSchema> areaSchemas();
