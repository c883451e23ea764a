#pragma once

// What all areas share knows none of them.
#include "areas/auth/users.h"
#include "engine/api_router.h"
