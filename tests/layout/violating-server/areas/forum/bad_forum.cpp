// An area reaches neither the composition nor another area's composition header,
// and names the room of what it includes; a service header of another area is fine.
#include "app/dev_server.h"
#include "areas/auth/users.h"
#include "areas/chats/chats_area.h"
#include "areas/forum/forum.h"
#include "database.h"
