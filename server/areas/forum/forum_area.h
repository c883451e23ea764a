#pragma once

#include "storage/area_schema.h"

class ApiRouter;
struct ServerContext;

// What the composition takes of the forum area.

// The forum's routes: categories, topics and their search, replies, reactions,
// follows, reports, and the administrators' moderation.
void addForumRoutes(ApiRouter &router, ServerContext &context);
// Its tables, one step per change (see forum_schema.cpp).
AreaSchema forumSchema();
