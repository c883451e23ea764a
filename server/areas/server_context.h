#pragma once

#include "engine/api_router.h"

class Chats;
class Database;
class EmailCodes;
class LoginThrottle;
class Notifications;
class EventHub;
class RequestLimits;
class SecondFactors;
class Sessions;
class Users;
struct ServerOptions;
struct UserRecord;

// The services route handlers work with; all owned by DevServer.
struct ServerContext
{
    const ServerOptions &options;
    Database &database;
    Users &users;
    Sessions &sessions;
    EmailCodes &emailCodes;
    LoginThrottle &loginThrottle;
    SecondFactors &secondFactors;
    RequestLimits &requestLimits;
    Chats &chats;
    Notifications &notifications;
    EventHub &realtime;
};

// Sign-in, registration, e-mail codes, token refresh and password reset.
void addAuthRoutes(ApiRouter &router, ServerContext &context);
// The signed-in user: GET /auth/me and PATCH /profile.
void addProfileRoutes(ApiRouter &router, ServerContext &context);
// The lists of the primary content: exchange, books, forum.
void addContentRoutes(ApiRouter &router, ServerContext &context);
// Cloud files: list, upload, download, delete, each for the owner only.
void addCloudFileRoutes(ApiRouter &router, ServerContext &context);
// Chats and their messages: list, send, forward, create, mark read.
void addChatRoutes(ApiRouter &router, ServerContext &context);
// The notification summary and list.
void addNotificationRoutes(ApiRouter &router, ServerContext &context);
// The security center: device sessions, revokes, sign-out, security events.
void addSecurityRoutes(ApiRouter &router, ServerContext &context);
// Two-factor set-up and removal, e-mail and password changes.
void addCredentialRoutes(ApiRouter &router, ServerContext &context);
// Privacy settings and the user search.
void addPrivacyRoutes(ApiRouter &router, ServerContext &context);
// Calls of the chats and their signalling.
void addCallRoutes(ApiRouter &router, ServerContext &context);
// Shortcuts for integration tests; only added with --test-mode.
void addTestRoutes(ApiRouter &router, ServerContext &context);

// A handler of this form bound to the context, as ApiRouter::add takes it.
using ContextHandler = ApiReply (*)(ServerContext &, const ApiRequest &);
inline ApiRouter::Handler withContext(ServerContext &context, ContextHandler handler)
{
    return [&context, handler](const ApiRequest &request) { return handler(context, request); };
}

// The caller's own record; 401 when the account behind the token is gone.
UserRecord signedInUser(ServerContext &context, const ApiRequest &request);
