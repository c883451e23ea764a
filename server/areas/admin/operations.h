#pragma once

#include <QJsonObject>
#include <QString>

class Backups;
class IncidentBundles;
class RecentErrors;
class WorkerPool;
class WorkerQueue;

// The machinery the operations consoles watch and steer: the worker queue and
// its threads, the database's backups, the server's recent errors and the
// incident bundles. Owned by the composition.
struct Operations
{
    WorkerQueue &queue;
    WorkerPool &pool;
    Backups &backups;
    RecentErrors &recentErrors;
    IncidentBundles &bundles;
    // The server's settings as a bundle may show them: nothing secret in it.
    QJsonObject configuration;
};
