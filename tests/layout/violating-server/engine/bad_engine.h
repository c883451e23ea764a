#pragma once

// The engine knows neither an area nor the storage.
#include "areas/auth/sessions.h"
#include "engine/http_util.h"
#include "storage/database.h"
