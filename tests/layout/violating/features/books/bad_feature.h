#pragma once

// Another area's internals, not its store or records.
#include "features/chats/chat_api.h"
