/*
 * Gathers the staff consoles into one store, where change forwarding and the sign-out reset both
 * walk the list from consoles().
 */
#include "features/admin/admin_store.h"

// The level is read from the account on each call instead of being copied, so the account must
// outlive this store.
AdminStore::AdminStore(VeluntSession &session, const AccountStore &account, QObject *parent)
    : VeluntStore(parent)
    , m_level([&account] { return account.adminLevel(); })
    , m_backup(session.api(), m_level, this)
    , m_incident(session.api(), m_level, this)
    , m_audit(session.api(), m_level, this)
    , m_worker(session.api(), m_level, this)
    , m_outbox(session.api(), m_level, this)
    , m_storage(session.api(), m_level, this)
{
    // C++ listeners of the whole state hear every console.
    for (AdminConsole *console : consoles())
        connect(console, &VeluntStore::changed, this, &VeluntStore::changed);
}

// A console left out of this list would keep its data after a sign-out.
QList<AdminConsole *> AdminStore::consoles()
{
    return { &m_backup, &m_incident, &m_audit, &m_worker, &m_outbox, &m_storage };
}

void AdminStore::resetToSignedOut()
{
    for (AdminConsole *console : consoles())
        console->reset();
}
