#pragma once

#include "core/store.h"

#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The operations consoles for staff: backups, incidents, audit, storage
// policy, background workers and the event outbox.
class AdminStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(bool backupBusy READ backupBusy NOTIFY viewChanged)
    Q_PROPERTY(QString backupStatus READ backupStatus NOTIFY viewChanged)
    Q_PROPERTY(qint64 backupCount READ backupCount NOTIFY viewChanged)
    Q_PROPERTY(bool backupVerified READ backupVerified NOTIFY viewChanged)
    Q_PROPERTY(bool backupSecretsIncluded READ backupSecretsIncluded NOTIFY viewChanged)
    Q_PROPERTY(QStringList backupWarnings READ backupWarnings NOTIFY viewChanged)
    Q_PROPERTY(QString backupNotice READ backupNotice NOTIFY viewChanged)
    Q_PROPERTY(bool incidentBusy READ incidentBusy NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentBundleCount READ incidentBundleCount NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentRecentErrorCount READ incidentRecentErrorCount NOTIFY viewChanged)
    Q_PROPERTY(qint64 incidentFailed READ incidentFailed NOTIFY viewChanged)
    Q_PROPERTY(QString incidentStatus READ incidentStatus NOTIFY viewChanged)
    Q_PROPERTY(QString incidentBundleFilename READ incidentBundleFilename NOTIFY viewChanged)
    Q_PROPERTY(QVariantList incidentRecentErrors READ incidentRecentErrors NOTIFY viewChanged)
    Q_PROPERTY(QString incidentNotice READ incidentNotice NOTIFY viewChanged)
    Q_PROPERTY(bool auditBusy READ auditBusy NOTIFY viewChanged)
    Q_PROPERTY(qint64 auditTotal READ auditTotal NOTIFY viewChanged)
    Q_PROPERTY(qint64 auditLast24h READ auditLast24h NOTIFY viewChanged)
    Q_PROPERTY(QVariantList auditEvents READ auditEvents NOTIFY viewChanged)
    Q_PROPERTY(QString auditNotice READ auditNotice NOTIFY viewChanged)
    Q_PROPERTY(bool storagePolicyBusy READ storagePolicyBusy NOTIFY viewChanged)
    Q_PROPERTY(bool storageAutoDiscover READ storageAutoDiscover NOTIFY viewChanged)
    Q_PROPERTY(double storageMinFreeGb READ storageMinFreeGb NOTIFY viewChanged)
    Q_PROPERTY(qint64 storageRootsUsable READ storageRootsUsable NOTIFY viewChanged)
    Q_PROPERTY(qint64 storageRootsTotal READ storageRootsTotal NOTIFY viewChanged)
    Q_PROPERTY(double storageFreeGb READ storageFreeGb NOTIFY viewChanged)
    Q_PROPERTY(QVariantList storageRoots READ storageRoots NOTIFY viewChanged)
    Q_PROPERTY(QString storagePolicyNotice READ storagePolicyNotice NOTIFY viewChanged)
    Q_PROPERTY(bool workerBusy READ workerBusy NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerPending READ workerPending NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerRunning READ workerRunning NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerRecoverableFailed READ workerRecoverableFailed NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerBlockedFailed READ workerBlockedFailed NOTIFY viewChanged)
    Q_PROPERTY(qint64 workerQuarantined READ workerQuarantined NOTIFY viewChanged)
    Q_PROPERTY(QVariantList workerDiagnosticGroups READ workerDiagnosticGroups NOTIFY viewChanged)
    Q_PROPERTY(QVariantList workerTasks READ workerTasks NOTIFY viewChanged)
    Q_PROPERTY(QString workerNotice READ workerNotice NOTIFY viewChanged)
    Q_PROPERTY(bool outboxBusy READ outboxBusy NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxPending READ outboxPending NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxDelayed READ outboxDelayed NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxLocked READ outboxLocked NOTIFY viewChanged)
    Q_PROPERTY(qint64 outboxFailed READ outboxFailed NOTIFY viewChanged)
    Q_PROPERTY(QVariantList outboxEvents READ outboxEvents NOTIFY viewChanged)
    Q_PROPERTY(QString outboxNotice READ outboxNotice NOTIFY viewChanged)

public:
    using VeluntStore::VeluntStore;

    bool backupBusy() const { return m_backupBusy; }
    QString backupStatus() const { return m_backupStatus; }
    std::optional<double> backupLatestAgeHours() const { return m_backupLatestAgeHours; }
    qint64 backupCount() const { return m_backupCount; }
    bool backupVerified() const { return m_backupVerified; }
    bool backupSecretsIncluded() const { return m_backupSecretsIncluded; }
    QStringList backupWarnings() const { return m_backupWarnings; }
    QString backupNotice() const { return m_backupNotice; }
    bool incidentBusy() const { return m_incidentBusy; }
    qint64 incidentBundleCount() const { return m_incidentBundleCount; }
    qint64 incidentRecentErrorCount() const { return m_incidentRecentErrorCount; }
    qint64 incidentFailed() const { return m_incidentFailed; }
    QString incidentStatus() const { return m_incidentStatus; }
    QString incidentBundleFilename() const { return m_incidentBundleFilename; }
    QVariantList incidentRecentErrors() const { return m_incidentRecentErrors; }
    QString incidentNotice() const { return m_incidentNotice; }
    bool auditBusy() const { return m_auditBusy; }
    qint64 auditTotal() const { return m_auditTotal; }
    qint64 auditLast24h() const { return m_auditLast24h; }
    QMap<QString, qint64> auditByAction() const { return m_auditByAction; }
    QVariantList auditEvents() const { return m_auditEvents; }
    QString auditNotice() const { return m_auditNotice; }
    bool storagePolicyBusy() const { return m_storagePolicyBusy; }
    bool storageAutoDiscover() const { return m_storageAutoDiscover; }
    double storageMinFreeGb() const { return m_storageMinFreeGb; }
    qint64 storageRootsUsable() const { return m_storageRootsUsable; }
    qint64 storageRootsTotal() const { return m_storageRootsTotal; }
    double storageFreeGb() const { return m_storageFreeGb; }
    QVariantList storageRoots() const { return m_storageRoots; }
    QString storagePolicyNotice() const { return m_storagePolicyNotice; }
    bool workerBusy() const { return m_workerBusy; }
    qint64 workerPending() const { return m_workerPending; }
    qint64 workerRunning() const { return m_workerRunning; }
    qint64 workerRecoverableFailed() const { return m_workerRecoverableFailed; }
    qint64 workerBlockedFailed() const { return m_workerBlockedFailed; }
    qint64 workerQuarantined() const { return m_workerQuarantined; }
    QVariantList workerDiagnosticGroups() const { return m_workerDiagnosticGroups; }
    QVariantList workerTasks() const { return m_workerTasks; }
    QString workerNotice() const { return m_workerNotice; }
    bool outboxBusy() const { return m_outboxBusy; }
    qint64 outboxPending() const { return m_outboxPending; }
    qint64 outboxDelayed() const { return m_outboxDelayed; }
    qint64 outboxLocked() const { return m_outboxLocked; }
    qint64 outboxFailed() const { return m_outboxFailed; }
    QVariantList outboxEvents() const { return m_outboxEvents; }
    QMap<QString, qint64> outboxByType() const { return m_outboxByType; }
    QString outboxNotice() const { return m_outboxNotice; }

private:
    bool m_backupBusy = false;
    QString m_backupStatus = QStringLiteral("unknown");
    std::optional<double> m_backupLatestAgeHours;
    qint64 m_backupCount = 0;
    bool m_backupVerified = false;
    bool m_backupSecretsIncluded = false;
    QStringList m_backupWarnings;
    QString m_backupNotice;
    bool m_incidentBusy = false;
    qint64 m_incidentBundleCount = 0;
    qint64 m_incidentRecentErrorCount = 0;
    qint64 m_incidentFailed = 0;
    QString m_incidentStatus = QStringLiteral("unknown");
    QString m_incidentBundleFilename;
    QVariantList m_incidentRecentErrors;
    QString m_incidentNotice;
    bool m_auditBusy = false;
    qint64 m_auditTotal = 0;
    qint64 m_auditLast24h = 0;
    QMap<QString, qint64> m_auditByAction;
    QVariantList m_auditEvents;
    QString m_auditNotice;
    bool m_storagePolicyBusy = false;
    bool m_storageAutoDiscover = false;
    double m_storageMinFreeGb = 100.0;
    qint64 m_storageRootsUsable = 0;
    qint64 m_storageRootsTotal = 0;
    double m_storageFreeGb = 0.0;
    QVariantList m_storageRoots;
    QString m_storagePolicyNotice;
    bool m_workerBusy = false;
    qint64 m_workerPending = 0;
    qint64 m_workerRunning = 0;
    qint64 m_workerRecoverableFailed = 0;
    qint64 m_workerBlockedFailed = 0;
    qint64 m_workerQuarantined = 0;
    QVariantList m_workerDiagnosticGroups;
    QVariantList m_workerTasks;
    QString m_workerNotice;
    bool m_outboxBusy = false;
    qint64 m_outboxPending = 0;
    qint64 m_outboxDelayed = 0;
    qint64 m_outboxLocked = 0;
    qint64 m_outboxFailed = 0;
    QVariantList m_outboxEvents;
    QMap<QString, qint64> m_outboxByType;
    QString m_outboxNotice;
};
