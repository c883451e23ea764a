#pragma once

#include "areas/server_context.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The storage assistant's policy: whether it may pick drives by itself, and
// the least free space a drive needs for that. Kept in "storage-policy.json"
// in the data folder, written whole and atomically, readable by the owner only.
struct StoragePolicySettings
{
    static constexpr int minFreeGbLowest = 10;
    static constexpr int minFreeGbHighest = 2000;

    bool autoDiscoverDrives = false;
    int autoDiscoverMinFreeGb = 100;
    // The file is there but could not be read as a policy; the defaults stand in.
    bool readError = false;
};

// A change of PATCH /admin/quorix/storage-policy: the members given, checked.
struct StoragePolicyChange
{
    std::optional<bool> autoDiscoverDrives;
    std::optional<int> autoDiscoverMinFreeGb;

    // 422 "unknown_member", "invalid_auto_discover_drives",
    // "invalid_auto_discover_min_free_gb" (not an integer) or
    // "auto_discover_min_free_gb_out_of_range".
    static StoragePolicyChange fromBody(const QJsonObject &body);
    bool isEmpty() const { return !autoDiscoverDrives && !autoDiscoverMinFreeGb; }
};

class StoragePolicy
{
public:
    // The roots are the data folder ("data") and the extra ones, in that order.
    StoragePolicy(QString dataDir, QList<StorageRootOption> extraRoots);

    QString filePath() const;
    StoragePolicySettings read() const;
    // Applies the change to the stored policy and writes it, in one step
    // against other changes; beforeWrite sees the policy before and after the
    // change just before the file is written. A policy file that could not be
    // read is replaced: the change starts from the defaults. Throws
    // std::runtime_error when the file cannot be written. Answers the new policy.
    using BeforeWrite = std::function<void(
        const StoragePolicySettings &before, const StoragePolicySettings &after)>;
    StoragePolicySettings apply(
        const StoragePolicyChange &change, const BeforeWrite &beforeWrite) const;

    // {"policy": {...}, "analysis": {roots, roots_usable, roots_total, total_free_gb}}
    QJsonObject toJson(const StoragePolicySettings &settings) const;

private:
    void write(const StoragePolicySettings &settings) const;
    QJsonObject analysis(const StoragePolicySettings &settings) const;

    QString m_dataDir;
    QList<StorageRootOption> m_roots;
};
