/*
 * Packs named byte entries into one zip file in the incidents folder and answers questions about
 * past bundles from the folder's listing alone. There is no index: a name carries its creation
 * time, so sorting by name gives the age order that latest and prune both rely on. A write prunes
 * only once its archive has closed well, so a failed attempt costs no older bundle.
 */
#include "areas/admin/incident_bundles.h"

#include "engine/secrets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

namespace {

// Counting, finding the newest and pruning see only names that match this, so the name built in
// write must keep the same prefix and suffix.
const QString namePattern = QStringLiteral("incident-*.zip");

bool addEntry(zipFile zip, const IncidentBundles::Entry &entry)
{
    zip_fileinfo info {};
    const QByteArray name = entry.name.toUtf8();
    if (zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
            Z_DEFLATED, Z_DEFAULT_COMPRESSION)
        != ZIP_OK)
        return false;
    // The result is kept rather than returned at once, because the entry has to be closed even
    // after a failed write; the entry counts only if both steps succeed.
    const bool written
        = zipWriteInFileInZip(zip, entry.bytes.constData(), unsigned(entry.bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

} // namespace

IncidentBundles::IncidentBundles(QString dataDir)
    : m_dataDir(std::move(dataDir))
{ }

QString IncidentBundles::folder() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("incidents"));
}

std::optional<IncidentBundles::Written> IncidentBundles::write(const QList<Entry> &entries) const
{
    if (!QDir().mkpath(folder())
        || !QFile::setPermissions(
            folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    // The time first, so the names sort as the bundles were made.
    const QString fileName = QStringLiteral("incident-%1-%2.zip")
                                 .arg(QDateTime::currentDateTimeUtc().toString(
                                          QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")),
                                     Secrets::newId().left(8));
    const QString path = QDir(folder()).filePath(fileName);
    zipFile zip = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return std::nullopt;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool written = true;
    // After the first failure the && skips the remaining entries, but the loop still runs out to
    // the close below.
    for (const Entry &entry : entries)
        written = written && addEntry(zip, entry);
    // zipClose stands first in the condition so that it runs even when an entry failed; it
    // releases the handle before the partial file is removed.
    if (zipClose(zip, nullptr) != ZIP_OK || !written) {
        QFile::remove(path);
        return std::nullopt;
    }
    prune();
    return Written { fileName, QFileInfo(path).size() };
}

int IncidentBundles::count() const
{
    return int(QDir(folder()).entryList({ namePattern }, QDir::Files).size());
}

std::optional<IncidentBundles::Written> IncidentBundles::latest() const
{
    const QStringList names = QDir(folder()).entryList({ namePattern }, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return std::nullopt;
    return Written { names.last(), QFileInfo(QDir(folder()).filePath(names.last())).size() };
}

void IncidentBundles::prune() const
{
    const QStringList names = QDir(folder()).entryList({ namePattern }, QDir::Files, QDir::Name);
    // Names come oldest first. With 22 bundles and 20 kept, i takes 0 and 1, so the two oldest go;
    // with 20 or fewer the body never runs.
    for (qsizetype i = 0; i + keptBundles < names.size(); ++i)
        QFile::remove(QDir(folder()).filePath(names.at(i)));
}
