#include "features/files/files_store.h"

#include "features/account/auth_records.h"
#include "services/errors.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// The chosen paths that name an existing file, in order.
QStringList existingFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        if (!path.trimmed().isEmpty() && QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

QString uploadingNotice(qsizetype count)
{
    return QStringLiteral("Uploading %1 file%2")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

// The notice of a failed operation: the account's wording for a refusal of the
// service, the action and the error's text form for anything else.
QString failureNotice(const std::exception &error, const QString &prefix)
{
    if (const auto *refusal = dynamic_cast<const VeluntApiException *>(&error))
        return authErrorMessage(*refusal);
    return prefix + errorText(error);
}

} // namespace

FilesStore::FilesStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
{
    m_files.replaceAll(DemoFile::samples());
}

qint64 FilesStore::totalBytes() const
{
    qint64 total = 0;
    for (const DemoFile &file : m_files.items())
        total += file.sizeBytes;
    return total;
}

QCoro::Task<QList<DemoFile>> FilesStore::fetchFiles()
{
    co_return itemsFromApi<DemoFile>(co_await m_api.listCloudFiles());
}

void FilesStore::showFiles(QList<DemoFile> files)
{
    m_files.assign(std::move(files), &DemoFile::idText);
    notifyListeners();
}

void FilesStore::begin(const QString &activeFileId, const QString &notice)
{
    m_cloudBusy = true;
    m_cloudProgress = 0.0;
    m_cloudActiveFileId = activeFileId;
    m_cloudNotice = notice;
    notifyListeners();
}

void FilesStore::setProgress(double fraction)
{
    m_cloudProgress = std::clamp(fraction, 0.0, 1.0);
    notifyListeners();
}

void FilesStore::end()
{
    m_cloudBusy = false;
    m_cloudActiveFileId.clear();
    notifyListeners();
}

QCoro::Task<> FilesStore::uploadCloudFiles()
{
    if (!canStart())
        co_return;
    FileDialogs *dialogs = m_session.platform().dialogs.get();
    const QPointer<FilesStore> alive(this);
    QStringList chosen;
    if (dialogs)
        chosen = co_await dialogs->openFiles(m_session.t(QStringLiteral("upload")));
    if (alive)
        co_await uploadLocalFiles(chosen);
}

// The dialog does not hold the busy flag, so another operation may have
// started while it was open: the choice is then dropped rather than run
// beside it.
QCoro::Task<> FilesStore::uploadLocalFiles(QStringList chosen)
{
    if (!canStart())
        co_return;
    const QStringList paths = existingFiles(chosen);
    if (paths.isEmpty()) {
        m_cloudNotice = QStringLiteral("No files selected");
        notifyListeners();
        co_return;
    }
    const QPointer<FilesStore> alive(this);
    const qsizetype count = paths.size();
    begin(QString(), uploadingNotice(count));
    qsizetype done = 0;
    try {
        for (const QString &path : paths) {
            auto onProgress = [this, alive, &done, count](double fraction) {
                if (alive)
                    setProgress((double(done) + std::clamp(fraction, 0.0, 1.0)) / double(count));
            };
            const VeluntFileAsset asset
                = co_await m_api.uploadCloudFilePath(m_session.language(), onProgress, path);
            if (!alive)
                co_return;
            ++done;
            m_files.insert(0, DemoFile::fromApi(asset));
            setProgress(double(done) / double(count));
        }
        if (m_contentRefresh)
            co_await m_contentRefresh();
        if (!alive)
            co_return;
        m_cloudNotice = QStringLiteral("Upload complete");
    } catch (const std::exception &error) {
        m_cloudNotice = failureNotice(error, QStringLiteral("Upload failed: "));
    }
    if (alive)
        end();
}

QCoro::Task<> FilesStore::downloadCloudFile(DemoFile file)
{
    if (!canStart() || !file.id)
        co_return;
    FileDialogs *dialogs = m_session.platform().dialogs.get();
    const QPointer<FilesStore> alive(this);
    std::optional<QString> folder;
    if (dialogs)
        folder = co_await dialogs->chooseFolder(QStringLiteral("Save ") + file.name);
    if (!alive)
        co_return;
    if (!folder || folder->trimmed().isEmpty()) {
        m_cloudNotice = QStringLiteral("Download cancelled");
        notifyListeners();
        co_return;
    }
    if (!canStart())
        co_return;
    begin(*file.id, QStringLiteral("Downloading ") + file.name);
    try {
        auto onProgress = [this, alive](double fraction) {
            if (alive)
                setProgress(fraction);
        };
        const QString saved
            = co_await m_api.downloadCloudFile(*file.id, *folder, file.name, onProgress);
        m_cloudNotice = QStringLiteral("Saved to ") + saved;
    } catch (const std::exception &error) {
        m_cloudNotice = failureNotice(error, QStringLiteral("Download failed: "));
    }
    if (alive)
        end();
}

QCoro::Task<> FilesStore::deleteCloudFile(DemoFile file)
{
    if (!canStart() || !file.id)
        co_return;
    const QPointer<FilesStore> alive(this);
    const QString id = *file.id;
    begin(id, QStringLiteral("Deleting ") + file.name);
    try {
        co_await m_api.deleteCloudFile(id);
        m_files.removeIf([&id](const DemoFile &entry) { return entry.id == id; });
        m_cloudProgress = 1.0;
        m_cloudNotice = QStringLiteral("Deleted ") + file.name;
    } catch (const std::exception &error) {
        m_cloudNotice = failureNotice(error, QStringLiteral("Delete failed: "));
    }
    if (alive)
        end();
}

std::optional<DemoFile> FilesStore::fileById(const QString &fileId) const
{
    for (const DemoFile &file : m_files.items()) {
        if (file.id && *file.id == fileId)
            return file;
    }
    return std::nullopt;
}

void FilesStore::startDownload(const QString &fileId)
{
    if (const std::optional<DemoFile> file = fileById(fileId))
        downloadCloudFile(*file);
}

void FilesStore::startDelete(const QString &fileId)
{
    if (const std::optional<DemoFile> file = fileById(fileId))
        deleteCloudFile(*file);
}

void FilesStore::startDroppedUpload(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    uploadLocalFiles(paths);
}

bool FilesStore::hasLocalFiles(const QList<QUrl> &urls)
{
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}
