#pragma once

#include "storage/area_schema.h"

class Database;

// Brings the database to the newest step of every area, the areas in the order
// given (one whose steps change another's tables comes after it). Each step
// commits with the area's new version in the table schema_versions. A data
// folder from before per-area versions gets each area's version from its
// PRAGMA user_version first. Throws DatabaseError.
void migrate(const Database &database, const QList<AreaSchema> &schemas);
