#pragma once

#include <QJsonObject>

struct ServerContext;
struct ServerOptions;
class WorkerPool;

// The server's background jobs, by task kind, and the ones that recur: reading
// uploaded books' metadata, classifying exchange uploads, backing up the
// database and checking each copy, pruning expired codes and sessions. In test
// mode also "probe", a task that does what its payload asks (wait, fail), so
// tests can watch the queue's rules at work.
void addServerJobs(WorkerPool &pool, ServerContext &context, bool testMode);

// The options as an incident bundle may show them: no password, no address.
QJsonObject shareableConfiguration(const ServerOptions &options);
