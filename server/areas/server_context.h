#pragma once

#include "engine/api_router.h"

#include <QList>
#include <QString>

class Books;
class Chats;
class Database;
class EmailCodes;
class EventHub;
class EventOutbox;
class Exchange;
class Forum;
class LoginThrottle;
class Notifications;
struct Operations;
class RequestLimits;
class SecondFactors;
class Sessions;
class Users;

// A folder the server may store in besides its data folder (--storage-root id=path).
struct StorageRootOption
{
    QString id;
    QString path;
};

// What the areas read of the server's command line; the composition's
// ServerOptions carries it.
struct AreaOptions
{
    QString dataDir;
    bool seedDemo = false;
    QString demoEmail;
    // Answers e-mail code requests with the code as "dev_code"; for local runs
    // only. Without it the codes are only in the console and the outbox.
    bool devCodes = false;
    // The most bytes one user's cloud files may take, and one file may have.
    qint64 cloudQuotaBytes = 20LL * 1024 * 1024 * 1024;
    qint64 maxCloudFileBytes = 8LL * 1024 * 1024 * 1024;
    // The storage roots besides the data folder, in the order given.
    QList<StorageRootOption> storageRoots;
    // How often a backup of the database is made; 0 makes none by schedule.
    qint64 backupIntervalSeconds = 6 * 60 * 60;
};

// The services route handlers work with; all owned by the composition. An area
// reaches another area's service only through that service's own header.
struct ServerContext
{
    const AreaOptions &options;
    Database &database;
    Users &users;
    Sessions &sessions;
    EmailCodes &emailCodes;
    LoginThrottle &loginThrottle;
    SecondFactors &secondFactors;
    RequestLimits &requestLimits;
    Chats &chats;
    Notifications &notifications;
    Exchange &exchange;
    Books &books;
    Forum &forum;
    EventHub &realtime;
    Operations &operations;
    // Where every event for the channels is announced, in the request's writes.
    EventOutbox &events;
};

// A handler of this form bound to the context, as ApiRouter::add takes it.
using ContextHandler = ApiReply (*)(ServerContext &, const ApiRequest &);
inline ApiRouter::Handler withContext(ServerContext &context, ContextHandler handler)
{
    return [&context, handler](const ApiRequest &request) { return handler(context, request); };
}
