#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the audit trail and the storage policy.

// GET /admin/audit/summary.
void addAuditRoutes(ApiRouter &router, ServerContext &context);
// GET and PATCH /admin/quorix/storage-policy.
void addStoragePolicyRoutes(ApiRouter &router, ServerContext &context);
// The audit table, one step per change (see audit_schema.cpp).
AreaSchema auditSchema();
