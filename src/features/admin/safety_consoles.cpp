/*
 * Reads backup, incident and audit state from the service and can ask it for an incident bundle.
 * Each refresh awaits one request inside runOperation and copies the answer into the fields
 * through the console's apply method. Creating a bundle nests such a refresh in its own operation,
 * so the counts and the file name come from the service and not from the bundle's answer.
 */
#include "features/admin/safety_consoles.h"

QCoro::Task<> BackupConsole::refreshBackupStatus(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        _applyBackupStatus(co_await whileAlive(this, m_api.adminBackupStatus()));
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Backup status unavailable: ")), steps);
}

void BackupConsole::_applyBackupStatus(const VeluntBackupStatus &status)
{
    // The parameter hides the console's own status() in this method.
    m_backupStatus = status.status;
    m_backupLatestAgeHours = status.latestAgeHours;
    m_backupCount = status.backupCount;
    m_backupVerified = status.verified;
    m_backupSecretsIncluded = status.secretsIncluded;
    m_backupWarnings = status.warnings;
}

void BackupConsole::reset()
{
    clearStatus();
    _applyBackupStatus(VeluntBackupStatus());
    // The apply method only fills fields, so without this call bindings would keep showing the old
    // values.
    notifyListeners();
}

QVariant BackupConsole::latestAgeHoursView() const
{
    // The test is for presence, not for the number: an age of 0 hours stays 0, and only a missing
    // age becomes the invalid QVariant that QML sees as undefined.
    return m_backupLatestAgeHours ? QVariant(*m_backupLatestAgeHours) : QVariant();
}

QCoro::Task<> IncidentConsole::refreshIncidentStatus(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        _applyIncidentStatus(co_await whileAlive(this, m_api.adminIncidentStatus()));
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Incident status unavailable: ")), steps);
}

void IncidentConsole::_applyIncidentStatus(const VeluntIncidentStatus &status)
{
    m_incidentBundleCount = status.bundleCount;
    m_incidentRecentErrorCount = status.recentErrorCount;
    // The failed count is that of the workers, and the status on the next line is that of the
    // backups.
    m_incidentFailed = status.workersFailed;
    m_incidentStatus = status.backupsStatus;
    m_incidentBundleFilename = status.latestBundleFilename;
    m_incidentRecentErrors = status.recentErrors;
}

// The silent refresh after the bundle reports its own failure, which then
// replaces the "Bundle ready" notice.
QCoro::Task<> IncidentConsole::createIncidentBundle(QString reason, QString totpCode)
{
    // The reason and the code are this coroutine's own copies, so the references in steps stay
    // valid while it waits.
    const auto steps = [&]() -> QCoro::Task<> {
        const VeluntIncidentBundleResult bundle
            = co_await whileAlive(this, m_api.createIncidentBundle(reason, totpCode));
        // Written before the refresh, since afterwards it would cover the refresh's failure text.
        // A bundle request that throws reaches neither this line nor the refresh.
        m_notice = QStringLiteral("Bundle ready: ") + bundle.filename;
        co_await refreshIncidentStatus(true);
    };
    co_await runOperation(*this, status(),
        commandOperation(AdminLevels::incidents, QStringLiteral("Bundle failed: ")), steps);
}

void IncidentConsole::reset()
{
    clearStatus();
    _applyIncidentStatus(VeluntIncidentStatus());
    notifyListeners();
}

QCoro::Task<> AuditConsole::refreshAuditTrail(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        _applyAuditSummary(co_await whileAlive(this, m_api.adminAuditSummary()));
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Audit trail unavailable: ")), steps);
}

void AuditConsole::_applyAuditSummary(const VeluntAuditSummary &summary)
{
    m_auditTotal = summary.total;
    m_auditLast24h = summary.last24h;
    // The lists are updated inside the existing models, whose pointers QML has already bound as
    // constants.
    showInPlace(m_auditByAction, summary.byAction);
    showInPlace(m_auditEvents, summary.recent);
}

void AuditConsole::reset()
{
    clearStatus();
    _applyAuditSummary(VeluntAuditSummary());
    notifyListeners();
}
