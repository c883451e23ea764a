/*
 * Builds guards that run their check at each allows() call; the session given to signedIn must
 * outlive its guard.
 */
#include "core/operation.h"

#include "core/session.h"

OperationGuard OperationGuard::signedIn(const VeluntSession &session)
{
    return OperationGuard([&session] { return session.signedIn(); });
}

OperationGuard OperationGuard::adminLevel(std::function<qint64()> level, qint64 atLeast)
{
    return OperationGuard([level = std::move(level), atLeast] { return level() >= atLeast; });
}
