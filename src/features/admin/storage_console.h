#pragma once

#include "features/admin/admin_console.h"

#include <QtQml/qqmlregistration.h>

// The storage policy of the service's storage assistant (Quorix): drive
// autodiscovery and the least free space a drive needs. Changes show at once
// and are taken back when the service refuses them.
class StorageConsole : public AdminConsole
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The consoles belong to the admin store")
    Q_PROPERTY(bool storagePolicyBusy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString storagePolicyNotice READ notice NOTIFY viewChanged)
    Q_PROPERTY(bool storageAutoDiscover READ storageAutoDiscover NOTIFY viewChanged)
    Q_PROPERTY(double storageMinFreeGb READ storageMinFreeGb NOTIFY viewChanged)
    Q_PROPERTY(qint64 storageRootsUsable READ storageRootsUsable NOTIFY viewChanged)
    Q_PROPERTY(qint64 storageRootsTotal READ storageRootsTotal NOTIFY viewChanged)
    Q_PROPERTY(double storageFreeGb READ storageFreeGb NOTIFY viewChanged)
    Q_PROPERTY(RecordListModelBase *storageRoots READ rootsModel CONSTANT)

public:
    using AdminConsole::AdminConsole;

    bool storageAutoDiscover() const { return m_storageAutoDiscover; }
    double storageMinFreeGb() const { return m_storageMinFreeGb; }
    qint64 storageRootsUsable() const { return m_storageRootsUsable; }
    qint64 storageRootsTotal() const { return m_storageRootsTotal; }
    double storageFreeGb() const { return m_storageFreeGb; }
    const RecordListModel<VeluntStorageRootStatus> &storageRoots() const { return m_storageRoots; }

    // A successful load shows the policy file's read error, or clears the notice.
    QCoro::Task<> refreshStoragePolicy(bool silent = false);
    void _applyStoragePolicy(const VeluntStoragePolicy &policy);
    // Level 3. On failure the switch shows the opposite of the request.
    QCoro::Task<> setStorageAutoDiscover(bool value);
    // Moves the shown minimum while the slider is dragged; sends nothing.
    Q_INVOKABLE void previewStorageMinFree(double value);
    // Level 3. Sends the value rounded (halves away from zero); on failure the
    // minimum shown when the save started comes back.
    QCoro::Task<> saveStorageMinFree(double value);
    void reset() override;

    Q_INVOKABLE void startRefresh(bool silent = false) { refreshStoragePolicy(silent); }
    Q_INVOKABLE void startSetStorageAutoDiscover(bool value) { setStorageAutoDiscover(value); }
    Q_INVOKABLE void startSaveStorageMinFree(double value) { saveStorageMinFree(value); }

private:
    // A policy change: level 3, not held back by a busy console (the controls
    // are disabled meanwhile); onFailure takes the shown change back.
    Operation changeOperation(const bool &saved, std::function<void()> onFailure) const;
    RecordListModelBase *rootsModel() { return &m_storageRoots; }

    bool m_storageAutoDiscover = false;
    double m_storageMinFreeGb = 100.0;
    qint64 m_storageRootsUsable = 0;
    qint64 m_storageRootsTotal = 0;
    double m_storageFreeGb = 0.0;
    RecordListModel<VeluntStorageRootStatus> m_storageRoots { this };
};
