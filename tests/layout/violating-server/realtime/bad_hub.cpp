// Realtime may not know an area.
#include "areas/chats/chats.h"
#include "engine/event_channels.h"
