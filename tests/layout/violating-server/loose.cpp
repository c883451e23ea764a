// Every source lives in a room.
#include "engine/api_router.h"
