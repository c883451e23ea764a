#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the books area.

// The caller's library.
void addBookRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see books_schema.cpp).
AreaSchema booksSchema();
