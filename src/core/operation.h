#pragma once

#include "core/refusal_text.h"
#include "core/store.h"
#include "core/while_alive.h"
#include "services/errors.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class VeluntSession;

// Who may start an operation. A start that is not allowed does nothing and
// tells nobody.
class OperationGuard
{
public:
    static OperationGuard anyone() { return OperationGuard({}); }
    static OperationGuard signedIn(const VeluntSession &session);
    // The staff consoles: level reads the administrator level the views show.
    static OperationGuard adminLevel(std::function<qint64()> level, qint64 atLeast);

    bool allows() const { return !m_allows || m_allows(); }

private:
    explicit OperationGuard(std::function<bool()> allows)
        : m_allows(std::move(allows))
    { }

    std::function<bool()> m_allows;
};

// The fields of a store that show an operation: its busy flag, its notice
// and its progress. Any of them may be absent.
struct OperationStatus
{
    bool *busy = nullptr;
    QString *notice = nullptr;
    double *progress = nullptr;
};

// How one operation runs; each store sets these as its area's rules say.
struct Operation
{
    OperationGuard guard = OperationGuard::anyone();
    // A start while the busy flag is set does nothing.
    bool skipWhileBusy = true;
    // Skips the start step (busy flag, start notice, progress); the end step
    // still clears the busy flag and notifies.
    bool silent = false;
    // The notice the start step shows; none leaves the notice as it is.
    std::optional<QString> startNotice = QString();
    // The notice once every step succeeded; none leaves what the steps left.
    std::optional<QString> successNotice;
    // The failure notice: this prefix and the error's text form ...
    QString failurePrefix;
    // ... or, for a refusal of the service, the account's wording of it.
    bool refusalsInWords = false;
    // The area's own part of the start and end steps.
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

// The frame every store operation runs in: the guard and the busy check, the
// start step, the steps, then the success or failure notice, and at the end,
// on every path, the busy flag cleared and the store's listeners told. No
// error escapes. True when the steps ran and succeeded.
//
// The steps capture by reference (a lambda temporary with captures inside a
// co_await is freed twice by GCC 12) and await everything outside the store
// through whileAlive, so they never resume into a destroyed store.
template <typename Steps>
QCoro::Task<bool> runOperation(
    VeluntStore &store, OperationStatus status, Operation operation, Steps steps)
{
    if (!operation.guard.allows() || (operation.skipWhileBusy && status.busy && *status.busy))
        co_return false;
    if (!operation.silent) {
        if (status.busy)
            *status.busy = true;
        if (status.notice && operation.startNotice)
            *status.notice = *operation.startNotice;
        if (status.progress)
            *status.progress = 0.0;
        if (operation.onStart)
            operation.onStart();
        store.notifyListeners();
    }
    bool succeeded = false;
    try {
        co_await whileAlive(&store, steps());
        if (status.notice && operation.successNotice)
            *status.notice = *operation.successNotice;
        succeeded = true;
    } catch (const std::exception &error) {
        if (status.notice) {
            *status.notice = operation.refusalsInWords ? failureText(error, operation.failurePrefix)
                                                       : operation.failurePrefix + errorText(error);
        }
    }
    if (status.busy)
        *status.busy = false;
    if (operation.onEnd)
        operation.onEnd();
    store.notifyListeners();
    co_return succeeded;
}
