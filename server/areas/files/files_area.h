#pragma once

class ApiRouter;
struct ServerContext;

// The cloud files area as the composition takes it.

// Cloud files: list, upload, download, delete, each for the owner only.
void addCloudFileRoutes(ApiRouter &router, ServerContext &context);
