#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the sign-in area.

// Sign-in, registration, e-mail codes, token refresh and password reset.
void addAuthRoutes(ApiRouter &router, ServerContext &context);
// The signed-in user: GET /auth/me and PATCH /profile.
void addProfileRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see auth_schema.cpp).
AreaSchema authSchema();
