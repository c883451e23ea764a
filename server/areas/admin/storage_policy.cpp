/*
 * Keeps a small JSON policy file in the data folder and measures the storage roots against the
 * minimum it sets. A change is checked by fromBody, then apply reads the file, merges the change,
 * calls back and writes, all under one lock. A damaged file raises no exception on reading: read
 * answers the defaults with readError set. The analysis is measured afresh for each toJson call
 * and never stored.
 */
#include "areas/admin/storage_policy.h"

#include "engine/http_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace {

// These names serve both the request body and the stored file, so renaming one would make existing
// policy files unreadable as well as change the API.
const QString drivesKey = QStringLiteral("auto_discover_drives");
const QString minFreeKey = QStringLiteral("auto_discover_min_free_gb");

// Changes of the policy file are read, changed and written under this lock, so
// two at once cannot lose one of them.
std::mutex policyFileLock;

// Sizes in GB of 10^9 bytes, as drives are sold.
constexpr double bytesPerGb = 1e9;

// Scales, rounds to a whole number and scales back: 12.346 with 2 decimals becomes 1234.6, then
// 1235, then 12.35.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Fails in two ways that callers must tell apart: nothing for a value that is not a whole number,
// an ApiError for one out of range. So 10.5 gives nothing, 5 throws, and 10 and 2000 both pass.
// The range is checked before the cast to int.
std::optional<int> minFreeGbOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    if (number < StoragePolicySettings::minFreeGbLowest
        || number > StoragePolicySettings::minFreeGbHighest)
        throw ApiError(422, QStringLiteral("auto_discover_min_free_gb_out_of_range"));
    return int(number);
}

// A stored policy as it must be: both members of their type, the minimum in range.
std::optional<StoragePolicySettings> parsePolicy(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject stored = document.object();
    const QJsonValue drives = stored.value(drivesKey);
    if (!drives.isBool())
        return std::nullopt;
    try {
        const std::optional<int> minFree = minFreeGbOf(stored.value(minFreeKey));
        if (!minFree)
            return std::nullopt;
        return StoragePolicySettings { drives.toBool(), *minFree, false };
    } catch (const ApiError &) {
        // The range check is shared with requests and throws an HTTP error; for a stored file that
        // only means it is not a valid policy, so it must not escape from a read.
        return std::nullopt;
    }
}

struct RootState
{
    QJsonObject json;
    bool usable = false;
    QString filesystem; // empty for a root that is not there
    double freeGb = 0;
};

RootState inspectRoot(const StorageRootOption &root, int minFreeGb)
{
    const QFileInfo folder(root.path);
    RootState state;
    QString status;
    double freePercent = 0;
    if (!folder.isDir()) {
        status = QStringLiteral("unavailable");
    } else {
        const QStorageInfo storage(root.path);
        // The test for a total above zero guards the division for the percentage. A drive that
        // fails any of these tests keeps an empty filesystem, which marks it as not measured.
        if (storage.isValid() && storage.isReady() && storage.bytesTotal() > 0) {
            state.filesystem
                = QString::fromUtf8(storage.device()) + QLatin1Char('|') + storage.rootPath();
            state.freeGb = double(storage.bytesAvailable()) / bytesPerGb;
            freePercent = 100.0 * double(storage.bytesAvailable()) / double(storage.bytesTotal());
        }
        // The order decides which status wins. With a minimum of 100, a read-only drive with 500
        // GB free is disabled, a writable one with 99 is low_space, and one with exactly 100 is
        // ok. The comparison uses the unrounded figure, so 99.996 is low_space though it is shown
        // as 100.
        if (!folder.isWritable() || state.filesystem.isEmpty() || storage.isReadOnly())
            status = QStringLiteral("disabled");
        else if (state.freeGb < minFreeGb)
            status = QStringLiteral("low_space");
        else
            status = QStringLiteral("ok");
    }
    state.usable = status == QLatin1String("ok");
    state.json = QJsonObject {
        { QStringLiteral("id"), root.id },
        { QStringLiteral("path"), root.path },
        { QStringLiteral("status"), status },
        { QStringLiteral("usable"), state.usable },
        { QStringLiteral("free_gb"), rounded(state.freeGb, 2) },
        { QStringLiteral("free_percent"), rounded(freePercent, 1) },
    };
    return state;
}

} // namespace

StoragePolicyChange StoragePolicyChange::fromBody(const QJsonObject &body)
{
    StoragePolicyChange change;
    // Unknown names are looked for before any value is read, so a misspelt member fails the whole
    // change instead of being ignored.
    for (auto member = body.begin(); member != body.end(); ++member) {
        if (member.key() != drivesKey && member.key() != minFreeKey)
            throw ApiError(422, QStringLiteral("unknown_member"));
    }
    if (body.contains(drivesKey)) {
        if (!body.value(drivesKey).isBool())
            throw ApiError(422, QStringLiteral("invalid_auto_discover_drives"));
        change.autoDiscoverDrives = body.value(drivesKey).toBool();
    }
    // A member that is present but null is an error, not an omission: minFreeGbOf gives nothing
    // for it. Only leaving the member out keeps the stored value.
    if (body.contains(minFreeKey)) {
        change.autoDiscoverMinFreeGb = minFreeGbOf(body.value(minFreeKey));
        if (!change.autoDiscoverMinFreeGb)
            throw ApiError(422, QStringLiteral("invalid_auto_discover_min_free_gb"));
    }
    return change;
}

StoragePolicy::StoragePolicy(QString dataDir, QList<StorageRootOption> extraRoots)
    : m_dataDir(std::move(dataDir))
{
    // Uses m_dataDir because the dataDir parameter has already been moved from.
    m_roots.append({ QStringLiteral("data"), QFileInfo(m_dataDir).absoluteFilePath() });
    m_roots += extraRoots;
}

QString StoragePolicy::filePath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("storage-policy.json"));
}

StoragePolicySettings StoragePolicy::read() const
{
    QFile file(filePath());
    // No file yet is the normal first state: plain defaults, without readError.
    if (!file.exists())
        return {};
    // A policy is two small members; anything much larger is not one.
    constexpr qint64 largestPolicyBytes = 4096;
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestPolicyBytes)
        return { .readError = true };
    return parsePolicy(file.readAll()).value_or(StoragePolicySettings { .readError = true });
}

StoragePolicySettings StoragePolicy::apply(
    const StoragePolicyChange &change, const BeforeWrite &beforeWrite) const
{
    // The mutex belongs to the process, not to one StoragePolicy, so several objects also take
    // turns. It is not recursive, so beforeWrite must not call apply. Neither read nor write takes
    // it.
    const std::lock_guard<std::mutex> lock(policyFileLock);
    const StoragePolicySettings before = read();
    // After a failed read the change starts from fresh defaults, which also clears readError in
    // the answer; before still carries the flag for the callback.
    StoragePolicySettings after = before.readError ? StoragePolicySettings {} : before;
    // A member not given keeps its value: false and 100 with a change of only the minimum to 250
    // become false and 250.
    after.autoDiscoverDrives = change.autoDiscoverDrives.value_or(after.autoDiscoverDrives);
    after.autoDiscoverMinFreeGb
        = change.autoDiscoverMinFreeGb.value_or(after.autoDiscoverMinFreeGb);
    // An exception from the callback leaves the stored file untouched, as nothing has been written
    // yet.
    beforeWrite(before, after);
    write(after);
    return after;
}

void StoragePolicy::write(const StoragePolicySettings &settings) const
{
    const QJsonObject stored { { drivesKey, settings.autoDiscoverDrives },
        { minFreeKey, settings.autoDiscoverMinFreeGb } };
    // If the folder cannot be made, the open below fails and leads to the same exception.
    QDir().mkpath(m_dataDir);
    QSaveFile file(filePath());
    // QSaveFile writes to a temporary file that replaces the old one only at commit. The chain
    // stops at the first failure, so the previous policy then stays in place. The permissions are
    // set before any content goes in.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(QJsonDocument(stored).toJson()) > 0 && file.commit();
    if (!written)
        throw std::runtime_error("could not write the storage policy");
}

QJsonObject StoragePolicy::toJson(const StoragePolicySettings &settings) const
{
    QJsonObject policy { { drivesKey, settings.autoDiscoverDrives },
        { minFreeKey, settings.autoDiscoverMinFreeGb } };
    // The member appears only when the read failed; clients should take its absence as false.
    if (settings.readError)
        policy.insert(QStringLiteral("policy_read_error"), true);
    return { { QStringLiteral("policy"), policy },
        { QStringLiteral("analysis"), analysis(settings) } };
}

QJsonObject StoragePolicy::analysis(const StoragePolicySettings &settings) const
{
    QJsonArray roots;
    int usable = 0;
    double totalFreeGb = 0;
    // Roots on one filesystem share its free space: it counts once.
    QSet<QString> counted;
    for (const StorageRootOption &root : m_roots) {
        const RootState state = inspectRoot(root, settings.autoDiscoverMinFreeGb);
        roots.append(state.json);
        usable += state.usable ? 1 : 0;
        // Two roots on one drive with 300 GB free add 300, not 600, though each counts in
        // roots_usable. A measured root adds its free space even when its status is low_space or
        // disabled, so the total can exceed what the usable roots offer.
        if (!state.filesystem.isEmpty() && !counted.contains(state.filesystem)) {
            counted.insert(state.filesystem);
            totalFreeGb += state.freeGb;
        }
    }
    return { { QStringLiteral("roots"), roots }, { QStringLiteral("roots_usable"), usable },
        { QStringLiteral("roots_total"), int(m_roots.size()) },
        { QStringLiteral("total_free_gb"), rounded(totalFreeGb, 2) } };
}
