#pragma once

class ApiRouter;
struct ServerContext;

// The sign-in area as the composition takes it.

// Sign-in, registration, e-mail codes, token refresh and password reset.
void addAuthRoutes(ApiRouter &router, ServerContext &context);
// The signed-in user: GET /auth/me and PATCH /profile.
void addProfileRoutes(ApiRouter &router, ServerContext &context);
