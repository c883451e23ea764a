#pragma once

#include "features/admin/admin_records.h"
#include "services/velunt_api.h"

#include <optional>

// The endpoints of the operations consoles. Holds the transport by reference:
// keep it alive while its requests run.
class AdminApi
{
public:
    explicit AdminApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<VeluntBackupStatus> adminBackupStatus();
    QCoro::Task<VeluntIncidentStatus> adminIncidentStatus();
    // Sends the acknowledgement phrase the service requires with every bundle.
    QCoro::Task<VeluntIncidentBundleResult> createIncidentBundle(QString reason, QString totpCode);
    QCoro::Task<VeluntAuditSummary> adminAuditSummary();

    QCoro::Task<VeluntOutboxSummary> adminOutboxSummary();
    QCoro::Task<VeluntOutboxSummary> releaseStaleOutboxEvents();
    QCoro::Task<VeluntOutboxSummary> wakePendingOutboxEvents();
    QCoro::Task<VeluntOutboxSummary> retryFailedOutboxEvents();

    QCoro::Task<VeluntWorkerSummary> adminWorkerSummary();
    QCoro::Task<VeluntWorkerSummary> releaseStaleWorkers();
    QCoro::Task<VeluntWorkerSummary> quarantineUnrecoverableWorkers();
    QCoro::Task<VeluntWorkerSummary> retryRecoverableWorkers();

    QCoro::Task<VeluntStoragePolicy> adminStoragePolicy();
    // Sends only the settings that are given.
    QCoro::Task<VeluntStoragePolicy> updateAdminStoragePolicy(
        std::optional<bool> autoDiscoverDrives, std::optional<qint64> autoDiscoverMinFreeGb);

    // The phrase every bundle request carries.
    static QString incidentConfirmation();

private:
    QCoro::Task<VeluntOutboxSummary> outboxAction(QString path, QJsonObject body);
    QCoro::Task<VeluntWorkerSummary> workerAction(QString path, QJsonObject body);

    VeluntApi &m_api;
};
