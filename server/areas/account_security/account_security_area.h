#pragma once

class ApiRouter;
struct ServerContext;

// The account security area as the composition takes it.

// The security center: device sessions, revokes, sign-out, security events.
void addSecurityRoutes(ApiRouter &router, ServerContext &context);
// Two-factor set-up and removal, e-mail and password changes.
void addCredentialRoutes(ApiRouter &router, ServerContext &context);
