#pragma once

#include <QString>

class Forum;
class Users;
struct ServerContext;

// Fixed content every start makes sure of; see seed.cpp for the policy.
void seedForumCategories(const Forum &forum);

// Creates the demo account when missing and sets its password; false with a
// message when that is impossible (an unusable address or password).
bool seedDemoAccount(Users &users, const QString &email, const QString &password, QString *error);

// With --seed-demo: the demo account's starting chats, and the welcome message
// the first time it joins the community chat.
void seedDemoChats(ServerContext &context);

// With --seed-demo: the demo account's exchange cards, once (see seed.cpp).
void seedDemoExchange(ServerContext &context);

// With --seed-demo: the demo account's books in its cloud files, one part
// read, on a start where it has no books (see seed_library.cpp).
void seedDemoLibrary(ServerContext &context);

// With --seed-demo: demo topics with replies, on a start where the demo account
// has none yet.
void seedDemoForum(ServerContext &context);
