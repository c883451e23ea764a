#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the administration area.

// The worker queue's summary and the operator's three actions on it.
void addWorkerRoutes(ApiRouter &router, ServerContext &context);
// The state of the database's backups.
void addBackupRoutes(ApiRouter &router, ServerContext &context);
// The incident view and its bundles.
void addIncidentRoutes(ApiRouter &router, ServerContext &context);
// GET /admin/audit/summary.
void addAuditRoutes(ApiRouter &router, ServerContext &context);
// GET and PATCH /admin/quorix/storage-policy.
void addStoragePolicyRoutes(ApiRouter &router, ServerContext &context);
// The worker queue's and the backups' tables (see worker_schema.cpp).
AreaSchema workerSchema();
// The audit table, one step per change (see audit_schema.cpp).
AreaSchema auditSchema();
// The realtime delivery console: the event outbox's summary and its three actions.
void addOutboxRoutes(ApiRouter &router, ServerContext &context);
