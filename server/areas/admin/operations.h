#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class Backups;
class IncidentBundles;
class RecentErrors;
class WorkerPool;
class WorkerQueue;
struct ApiRequest;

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
    // Told of every administrator action here and of every refusal of one,
    // when the server keeps an audit trail: the request, the action's name and
    // its details (never a code or a secret).
    std::function<void(const ApiRequest &, const QString &action, const QJsonObject &details)>
        recordAction;
};
