/*
 * Reads and changes the storage policy, showing a change before the service has confirmed it. A
 * setter writes the new value from onStart, and the answer then replaces the shown policy through
 * _applyStoragePolicy. When the operation ends with saved still false, onEnd puts a value back.
 * previewStorageMinFree only moves the shown number and sends nothing, so a drag has to end in
 * saveStorageMinFree.
 */
#include "features/admin/storage_console.h"

#include <cmath>

namespace {

const QString updateFailed = QStringLiteral("Storage policy update failed: ");

} // namespace

QCoro::Task<> StorageConsole::refreshStoragePolicy(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        const VeluntStoragePolicy policy = co_await whileAlive(this, m_api.adminStoragePolicy());
        _applyStoragePolicy(policy);
        // The policy can arrive together with a read error, which becomes the notice; without one
        // the old notice is cleared.
        m_notice = policy.readError.value_or(QString());
    };
    co_await runOperation(*this, status(),
        refreshOperation(silent, QStringLiteral("Storage policy unavailable: ")), steps);
}

void StorageConsole::_applyStoragePolicy(const VeluntStoragePolicy &policy)
{
    m_storageAutoDiscover = policy.autoDiscoverDrives;
    m_storageMinFreeGb = double(policy.autoDiscoverMinFreeGb);
    m_storageRootsUsable = policy.rootsUsable;
    m_storageRootsTotal = policy.rootsTotal;
    m_storageFreeGb = policy.totalFreeGb;
    showInPlace(m_storageRoots, policy.roots);
}

// The flag must live in the caller until the operation is over, because onEnd reads it through a
// reference; a copy would still hold the initial false.
Operation StorageConsole::changeOperation(const bool &saved, std::function<void()> onFailure) const
{
    Operation change = commandOperation(AdminLevels::incidents, updateFailed);
    // A change is not dropped because another operation is running.
    change.skipWhileBusy = false;
    change.onEnd = [&saved, onFailure = std::move(onFailure)] {
        if (!saved)
            onFailure();
    };
    return change;
}

QCoro::Task<> StorageConsole::setStorageAutoDiscover(bool value)
{
    bool saved = false;
    const auto steps = [&]() -> QCoro::Task<> {
        _applyStoragePolicy(co_await whileAlive(this, m_api.updateAdminStoragePolicy(value, {})));
        m_notice = value ? QStringLiteral("Autodiscover is enabled")
                         : QStringLiteral("Autodiscover is disabled");
        saved = true;
    };
    // Turning the switch on shows true at once and goes back to false if the save fails.
    Operation change = changeOperation(saved, [this, value] { m_storageAutoDiscover = !value; });
    change.onStart = [this, value] { m_storageAutoDiscover = value; };
    co_await runOperation(*this, status(), std::move(change), steps);
}

void StorageConsole::previewStorageMinFree(double value)
{
    m_storageMinFreeGb = value;
    notifyListeners();
}

QCoro::Task<> StorageConsole::saveStorageMinFree(double value)
{
    // After a drag this is the dragged value, not the one before the drag.
    const double shownBefore = m_storageMinFreeGb;
    // Only whole gigabytes are sent, with halves rounded away from zero. A drag to 12.5 sends and
    // shows 13, and a failure puts 12.5 back.
    const auto minimum = qint64(std::round(value));
    bool saved = false;
    const auto steps = [&]() -> QCoro::Task<> {
        _applyStoragePolicy(
            co_await whileAlive(this, m_api.updateAdminStoragePolicy(std::nullopt, minimum)));
        m_notice = QStringLiteral("Minimum free space saved");
        saved = true;
    };
    Operation change
        = changeOperation(saved, [this, shownBefore] { m_storageMinFreeGb = shownBefore; });
    change.onStart = [this, minimum] { m_storageMinFreeGb = double(minimum); };
    co_await runOperation(*this, status(), std::move(change), steps);
}

void StorageConsole::reset()
{
    clearStatus();
    _applyStoragePolicy(VeluntStoragePolicy());
    notifyListeners();
}
