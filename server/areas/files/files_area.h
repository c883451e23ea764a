#pragma once

class ApiRouter;
struct ServerContext;

// What the composition takes of the cloud files area.

// Cloud files: list, upload, download, delete, each for the owner only.
void addCloudFileRoutes(ApiRouter &router, ServerContext &context);
