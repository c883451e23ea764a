#pragma once

#include "core/session.h"
#include "core/store.h"
#include "features/account/account_store.h"
#include "features/admin/queue_consoles.h"
#include "features/admin/safety_consoles.h"
#include "features/admin/storage_console.h"

#include <QtQml/qqmlregistration.h>

// The operations consoles for staff: backups, incidents, the audit trail, the
// worker queue, realtime delivery and the storage policy. Each console is a
// store of its own (appState.admin.backup.backupStatus), so a change in one
// re-evaluates only the bindings that read that console. Every console reads
// the administrator level from the account when an operation starts.
class AdminStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(BackupConsole *backup READ backup CONSTANT)
    Q_PROPERTY(IncidentConsole *incident READ incident CONSTANT)
    Q_PROPERTY(AuditConsole *audit READ audit CONSTANT)
    Q_PROPERTY(WorkerConsole *worker READ worker CONSTANT)
    Q_PROPERTY(OutboxConsole *outbox READ outbox CONSTANT)
    Q_PROPERTY(StorageConsole *storage READ storage CONSTANT)

public:
    AdminStore(VeluntSession &session, const AccountStore &account, QObject *parent = nullptr);

    BackupConsole *backup() { return &m_backup; }
    IncidentConsole *incident() { return &m_incident; }
    AuditConsole *audit() { return &m_audit; }
    WorkerConsole *worker() { return &m_worker; }
    OutboxConsole *outbox() { return &m_outbox; }
    StorageConsole *storage() { return &m_storage; }

    // Nothing of what the consoles showed stays after a sign-out.
    void resetToSignedOut() override;

private:
    QList<AdminConsole *> consoles();

    AdminConsole::Level m_level;
    BackupConsole m_backup;
    IncidentConsole m_incident;
    AuditConsole m_audit;
    WorkerConsole m_worker;
    OutboxConsole m_outbox;
    StorageConsole m_storage;
};
