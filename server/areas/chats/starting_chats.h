#pragma once

#include "areas/auth/users.h"

#include <QString>

#include <optional>

class Chats;
struct ServerContext;

// Membership policy:
// - Every new account (at registration) and the demo account (at every start
//   with --seed-demo) joins the one community group chat "Velunt Community",
//   which is created the first time anyone needs it. A new member's read mark
//   starts at the chat's newest message, so earlier history does not count as
//   unread.
// - With --seed-demo, every account registered while the demo account exists
//   also gets a direct chat with it (never the demo account with itself).
//   Direct chats are made only here; clients create group chats.

// The community chat's id; created when missing.
QString communityChat(Chats &chats);

// The demo account, when the server runs with --seed-demo and it exists.
std::optional<UserRecord> demoAccount(const ServerContext &context);

// Joins the account to the chats every account starts with; true when it was not
// yet in the community chat. Runs inside the caller's Transaction.
bool joinStartingChats(ServerContext &context, const QString &userId);
