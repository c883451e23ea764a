#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the account security area.

// The security center: device sessions, revokes, sign-out, security events.
void addSecurityRoutes(ApiRouter &router, ServerContext &context);
// Two-factor set-up and removal, e-mail and password changes.
void addCredentialRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see account_security_schema.cpp).
AreaSchema accountSecuritySchema();
