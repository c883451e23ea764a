#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the cloud files area.

// Cloud files: list, upload, download, delete, each for the owner only.
void addCloudFileRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see files_schema.cpp).
AreaSchema filesSchema();
