/*
 * Builds the operation settings the consoles share, so that refreshes and commands differ only in
 * level, silence and failure text. Both guards read the administrator level through the m_level
 * callback.
 */
#include "features/admin/admin_console.h"

AdminConsole::AdminConsole(VeluntApi &api, Level level, QObject *parent)
    : VeluntStore(parent)
    , m_api(api)
    , m_level(std::move(level))
{ }

Operation AdminConsole::refreshOperation(bool silent, QString failurePrefix) const
{
    Operation refresh;
    refresh.guard = OperationGuard::adminLevel(m_level, AdminLevels::operations);
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    refresh.failurePrefix = std::move(failurePrefix);
    return refresh;
}

Operation AdminConsole::commandOperation(qint64 level, QString failurePrefix) const
{
    Operation command;
    // Unlike a refresh this leaves skipWhileBusy at the default of Operation, and the rule of one
    // command at a time rests on that default.
    command.guard = OperationGuard::adminLevel(m_level, level);
    command.failurePrefix = std::move(failurePrefix);
    return command;
}

void AdminConsole::clearStatus()
{
    m_busy = false;
    m_notice.clear();
}
