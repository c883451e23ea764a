#pragma once

#include "services/json_key_order.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The records of the operations consoles. Decoding: a missing or null key
// takes the default, numbers are truncated where an integer is meant, a
// nested object that is missing or null counts as empty, and keys the client
// does not keep are still type-checked. Maps whose order matters are read in
// the order of the answer's text (JsonKeyOrder).

// One entry of a count map: a name and its count.
struct CountEntry
{
    Q_GADGET
    QML_VALUE_TYPE(countEntry)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(qint64 count MEMBER count)

public:
    QString key;
    qint64 count = 0;

    bool operator==(const CountEntry &) const = default;
};
using CountMap = QList<CountEntry>;

// The count under key, when the map has it.
std::optional<qint64> countOf(const CountMap &map, const QString &key);

// The value under key as a count map: an object of numbers (truncated; null
// counts as 0) in the text's order; missing or null is empty.
CountMap countMap(const QJsonObject &object, const QString &key, const JsonKeyOrder &order);

// GET /admin/backups/status.
struct VeluntBackupStatus
{
    QString status = QStringLiteral("unknown");
    qint64 backupCount = 0;
    bool secretsIncluded = false;
    bool verified = false;
    QStringList warnings;
    std::optional<double> latestAgeHours;

    static VeluntBackupStatus fromJson(const QJsonObject &json);
};

// GET /admin/incidents/status.
struct VeluntIncidentStatus
{
    qint64 bundleCount = 0;
    qint64 recentErrorCount = 0;
    QStringList recentErrors;
    qint64 workersFailed = 0;
    QString backupsStatus = QStringLiteral("unknown");
    std::optional<QString> latestBundleFilename;

    static VeluntIncidentStatus fromJson(const QJsonObject &json);
};

// The answer of POST /admin/incidents/bundle.
struct VeluntIncidentBundleResult
{
    QString filename;

    static VeluntIncidentBundleResult fromJson(const QJsonObject &json);
};

// One entry of the audit trail.
struct VeluntAuditEvent
{
    Q_GADGET
    QML_VALUE_TYPE(auditEvent)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString target MEMBER target)
    // The actor's user name; empty for the system.
    Q_PROPERTY(QString actorName READ actorName)
    // Each detail as key, ": " and the value's text form, in the service's order.
    Q_PROPERTY(QStringList detailTexts READ detailTexts)

public:
    struct Detail
    {
        QString key;
        QJsonValue value;
        bool operator==(const Detail &) const = default;
    };

    QString action = QStringLiteral("audit");
    QString target;
    QList<Detail> details;
    std::optional<QString> actorUsername;

    QString actorName() const { return actorUsername.value_or(QString()); }
    QStringList detailTexts() const;

    static VeluntAuditEvent fromJson(const QJsonObject &json, const JsonKeyOrder &order = {});

    bool operator==(const VeluntAuditEvent &) const = default;
};

// GET /admin/audit/summary.
struct VeluntAuditSummary
{
    qint64 total = 0;
    qint64 last24h = 0;
    std::optional<QString> latestAt;
    CountMap byAction;
    QList<VeluntAuditEvent> recent;

    static VeluntAuditSummary fromJson(const QJsonObject &json, const JsonKeyOrder &order = {});
};

// One event of the realtime outbox.
struct VeluntOutboxEvent
{
    Q_GADGET
    QML_VALUE_TYPE(outboxEvent)
    Q_PROPERTY(QString channel MEMBER channel)
    Q_PROPERTY(QString eventType MEMBER eventType)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 attempts MEMBER attempts)
    Q_PROPERTY(qint64 maxAttempts MEMBER maxAttempts)
    Q_PROPERTY(QString lastError MEMBER lastError)

public:
    QString channel;
    QString eventType = QStringLiteral("event");
    QString status = QStringLiteral("unknown");
    qint64 attempts = 0;
    qint64 maxAttempts = 0;
    QString lastError;

    static VeluntOutboxEvent fromJson(const QJsonObject &json);

    bool operator==(const VeluntOutboxEvent &) const = default;
};

// GET /admin/outbox/summary, and the "summary" of the outbox actions.
struct VeluntOutboxSummary
{
    CountMap statuses;
    qint64 pending = 0;
    qint64 terminalFailures = 0;
    CountMap byType;
    QList<VeluntOutboxEvent> recent;

    static VeluntOutboxSummary fromJson(const QJsonObject &json, const JsonKeyOrder &order = {});
};

// One group of failed worker tasks that share a cause.
struct VeluntWorkerDiagnosticGroup
{
    Q_GADGET
    QML_VALUE_TYPE(workerDiagnosticGroup)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(bool recoverable MEMBER recoverable)
    Q_PROPERTY(QString recommendedAction MEMBER recommendedAction)
    Q_PROPERTY(QString sampleError MEMBER sampleError)
    // The task kinds of the group, in the service's order.
    Q_PROPERTY(QStringList kindNames READ kindNames)

public:
    QString category = QStringLiteral("unknown");
    qint64 count = 0;
    bool recoverable = false;
    QString recommendedAction = QStringLiteral("inspect");
    QString sampleError;
    CountMap kinds;

    QStringList kindNames() const;

    static VeluntWorkerDiagnosticGroup fromJson(
        const QJsonObject &json, const JsonKeyOrder &order = {});

    bool operator==(const VeluntWorkerDiagnosticGroup &) const = default;
};

struct VeluntWorkerDiagnostics
{
    qint64 recoverableFailed = 0;
    qint64 blockedFailed = 0;
    qint64 quarantined = 0;
    QList<VeluntWorkerDiagnosticGroup> groups;

    static VeluntWorkerDiagnostics fromJson(
        const QJsonObject &json, const JsonKeyOrder &order = {});
};

// One task of the worker queue.
struct VeluntWorkerTask
{
    Q_GADGET
    QML_VALUE_TYPE(workerTask)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 attempts MEMBER attempts)
    Q_PROPERTY(qint64 maxAttempts MEMBER maxAttempts)

public:
    QString kind = QStringLiteral("task");
    QString status = QStringLiteral("unknown");
    qint64 attempts = 0;
    qint64 maxAttempts = 0;

    static VeluntWorkerTask fromJson(const QJsonObject &json);

    bool operator==(const VeluntWorkerTask &) const = default;
};

// GET /admin/workers/summary, and the "summary" of the worker actions.
struct VeluntWorkerSummary
{
    CountMap statuses;
    qint64 pending = 0;
    qint64 terminalFailures = 0;
    VeluntWorkerDiagnostics diagnostics;
    QList<VeluntWorkerTask> recent;

    static VeluntWorkerSummary fromJson(const QJsonObject &json, const JsonKeyOrder &order = {});
};

// One storage root the service knows.
struct VeluntStorageRootStatus
{
    Q_GADGET
    QML_VALUE_TYPE(storageRootStatus)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(bool usable MEMBER usable)
    Q_PROPERTY(double freeGb MEMBER freeGb)
    Q_PROPERTY(double freePercent MEMBER freePercent)

public:
    QString id = QStringLiteral("storage");
    QString path;
    QString status = QStringLiteral("unknown");
    bool usable = false;
    double freeGb = 0.0;
    double freePercent = 0.0;

    static VeluntStorageRootStatus fromJson(const QJsonObject &json);

    bool operator==(const VeluntStorageRootStatus &) const = default;
};

// GET and PATCH /admin/quorix/storage-policy.
struct VeluntStoragePolicy
{
    bool autoDiscoverDrives = false;
    qint64 autoDiscoverMinFreeGb = 100;
    // "Policy file could not be read" when the service says so (exactly true).
    std::optional<QString> readError;
    QList<VeluntStorageRootStatus> roots;
    qint64 rootsUsable = 0;
    qint64 rootsTotal = 0;
    double totalFreeGb = 0.0;

    static VeluntStoragePolicy fromJson(const QJsonObject &json);
};
