/*
 * Maps the calls of the operations consoles to requests under /admin and decodes each answer into
 * a record. Reads whose records hold maps in the order of the text fetch an ordered answer, which
 * pairs the JSON object with its key order; the others use the plain form. The outbox and worker
 * actions go through one helper each, which posts the body and returns the summary found in the
 * answer. Nothing is caught here, so a failed request or a decoding error reaches whoever awaits
 * the task.
 */
#include "features/admin/admin_api.h"

#include "services/json_decode.h"

namespace {

const QString outboxPath = QStringLiteral("/admin/outbox");
const QString workersPath = QStringLiteral("/admin/workers");
const QString storagePolicyPath = QStringLiteral("/admin/quorix/storage-policy");

// The outbox counts lock age in seconds, the worker queue in minutes: both
// release locks older than 30 of their unit.
constexpr int staleLockAge = 30;
// Sent as "limit" with each action that uses limitBody; the release actions send an age instead.
constexpr int actionLimit = 100;

// An action's answer carries the fresh summary under "summary"; without it
// the summary is empty.
template <typename Summary> Summary summaryOf(const OrderedJsonObject &answer)
{
    // The same key narrows both the object and its key order; the summary would otherwise be
    // decoded with the order of the enclosing answer.
    const QString key = QStringLiteral("summary");
    return Summary::fromJson(VeluntJson::object(answer.object, key), answer.order.member(key));
}

// The first flag decides whether "reset_attempts" is sent at all, the second its value. (false,
// false) gives {"limit": 100}, while (true, false) gives {"limit": 100, "reset_attempts": false}.
QJsonObject limitBody(bool withResetAttempts, bool resetAttempts)
{
    QJsonObject body { { QStringLiteral("limit"), actionLimit } };
    if (withResetAttempts)
        body.insert(QStringLiteral("reset_attempts"), resetAttempts);
    return body;
}

} // namespace

QString AdminApi::incidentConfirmation()
{
    // QStringLiteral needs a string literal, so the macro must expand to one at build time.
    return QStringLiteral(VELUNT_INCIDENT_CONFIRMATION);
}

QCoro::Task<VeluntBackupStatus> AdminApi::adminBackupStatus()
{
    co_return VeluntBackupStatus::fromJson(
        co_await m_api.getJson(QStringLiteral("/admin/backups/status")));
}

QCoro::Task<VeluntIncidentStatus> AdminApi::adminIncidentStatus()
{
    co_return VeluntIncidentStatus::fromJson(
        co_await m_api.getJson(QStringLiteral("/admin/incidents/status")));
}

QCoro::Task<VeluntIncidentBundleResult> AdminApi::createIncidentBundle(
    QString reason, QString totpCode)
{
    const QJsonObject body { { QStringLiteral("reason"), reason },
        { QStringLiteral("confirmation"), incidentConfirmation() },
        { QStringLiteral("totp_code"), totpCode } };
    co_return VeluntIncidentBundleResult::fromJson(
        co_await m_api.postJson(QStringLiteral("/admin/incidents/bundle"), body));
}

QCoro::Task<VeluntAuditSummary> AdminApi::adminAuditSummary()
{
    // A QJsonObject sorts its keys, so the order of the action counts and event details has to be
    // carried alongside it.
    const OrderedJsonObject answer
        = co_await m_api.getOrderedJson(QStringLiteral("/admin/audit/summary"));
    co_return VeluntAuditSummary::fromJson(answer.object, answer.order);
}

QCoro::Task<VeluntOutboxSummary> AdminApi::adminOutboxSummary()
{
    const OrderedJsonObject answer
        = co_await m_api.getOrderedJson(outboxPath + QStringLiteral("/summary"));
    co_return VeluntOutboxSummary::fromJson(answer.object, answer.order);
}

// Path and body are taken by value because the callers return this task without awaiting it:
// references to their temporaries would dangle once the request suspends. The path is relative to
// outboxPath and starts with a slash.
QCoro::Task<VeluntOutboxSummary> AdminApi::outboxAction(QString path, QJsonObject body)
{
    co_return summaryOf<VeluntOutboxSummary>(
        co_await m_api.postOrderedJson(outboxPath + path, body));
}

QCoro::Task<VeluntOutboxSummary> AdminApi::releaseStaleOutboxEvents()
{
    return outboxAction(QStringLiteral("/release-stale"),
        QJsonObject { { QStringLiteral("older_than_seconds"), staleLockAge } });
}

QCoro::Task<VeluntOutboxSummary> AdminApi::wakePendingOutboxEvents()
{
    // Sends "reset_attempts" as an explicit false, where the retry below sends true.
    return outboxAction(QStringLiteral("/wake-pending"), limitBody(true, false));
}

QCoro::Task<VeluntOutboxSummary> AdminApi::retryFailedOutboxEvents()
{
    return outboxAction(QStringLiteral("/retry-failed"), limitBody(true, true));
}

QCoro::Task<VeluntWorkerSummary> AdminApi::adminWorkerSummary()
{
    const OrderedJsonObject answer
        = co_await m_api.getOrderedJson(workersPath + QStringLiteral("/summary"));
    co_return VeluntWorkerSummary::fromJson(answer.object, answer.order);
}

QCoro::Task<VeluntWorkerSummary> AdminApi::workerAction(QString path, QJsonObject body)
{
    co_return summaryOf<VeluntWorkerSummary>(
        co_await m_api.postOrderedJson(workersPath + path, body));
}

QCoro::Task<VeluntWorkerSummary> AdminApi::releaseStaleWorkers()
{
    return workerAction(QStringLiteral("/release-stale"),
        QJsonObject { { QStringLiteral("older_than_minutes"), staleLockAge } });
}

QCoro::Task<VeluntWorkerSummary> AdminApi::quarantineUnrecoverableWorkers()
{
    // This request carries the limit alone, without "reset_attempts".
    return workerAction(
        QStringLiteral("/quarantine-unrecoverable-failed"), limitBody(false, false));
}

QCoro::Task<VeluntWorkerSummary> AdminApi::retryRecoverableWorkers()
{
    return workerAction(QStringLiteral("/retry-recoverable-failed"), limitBody(true, true));
}

QCoro::Task<VeluntStoragePolicy> AdminApi::adminStoragePolicy()
{
    co_return VeluntStoragePolicy::fromJson(co_await m_api.getJson(storagePolicyPath));
}

QCoro::Task<VeluntStoragePolicy> AdminApi::updateAdminStoragePolicy(
    std::optional<bool> autoDiscoverDrives, std::optional<qint64> autoDiscoverMinFreeGb)
{
    // An unset optional leaves its key out, which differs from sending false or 0. With (true,
    // nullopt) the body is {"auto_discover_drives": true}.
    QJsonObject body;
    if (autoDiscoverDrives)
        body.insert(QStringLiteral("auto_discover_drives"), *autoDiscoverDrives);
    if (autoDiscoverMinFreeGb)
        body.insert(QStringLiteral("auto_discover_min_free_gb"), *autoDiscoverMinFreeGb);
    co_return VeluntStoragePolicy::fromJson(co_await m_api.patchJson(storagePolicyPath, body));
}
