/*
 * Keeps the rows of the cloud screen and runs uploads, downloads and deletes on them. Each
 * transfer or delete first passes canStart, then wraps its work in a local coroutine called steps
 * and hands that to runOperation, together with cloudStatus(), which points at the shared busy,
 * notice and progress fields. The QML entry points turn ids or dropped URLs into rows or paths and
 * start the matching coroutine without awaiting it. Code that changes rows, notice or progress
 * outside an operation calls notifyListeners itself.
 */
#include "features/files/files_store.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The chosen paths that name an existing file, in order.
QStringList existingFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        // Folders and missing paths fail isFile, so a dropped folder is skipped, not walked. A
        // path listed twice stays twice and is uploaded twice.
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
    // Summed afresh from the rows on each call, so inserts and removals need no bookkeeping. An
    // empty list gives 0.
    qint64 total = 0;
    for (const DemoFile &file : m_files.items())
        total += file.sizeBytes;
    return total;
}

QCoro::Task<VeluntStore::ShowContent> FilesStore::fetchPrimaryContent()
{
    return fetchItems<DemoFile>(this, m_api.listCloudFiles(),
        [this](QList<DemoFile> files) { showFiles(std::move(files)); });
}

void FilesStore::resetToSignedOut()
{
    m_files.replaceAll(DemoFile::samples());
    notifyListeners();
}

void FilesStore::showFiles(QList<DemoFile> files)
{
    // idText is the key that decides which rows count as the same file, so a changed name or size
    // does not make a new row.
    m_files.assign(std::move(files), &DemoFile::idText);
    notifyListeners();
}

void FilesStore::showNewFile(DemoFile file)
{
    m_files.insert(0, std::move(file));
    notifyListeners();
}

Operation FilesStore::cloudOperation(
    const QString &activeFileId, const QString &startNotice, const QString &failurePrefix)
{
    Operation operation;
    operation.guard = OperationGuard::signedIn(m_session);
    operation.startNotice = startNotice;
    operation.failurePrefix = failurePrefix;
    operation.refusalsInWords = true;
    // The id is captured by value because the hook runs after this function has returned and its
    // reference parameters may be gone.
    operation.onStart = [this, activeFileId] { m_cloudActiveFileId = activeFileId; };
    operation.onEnd = [this] { m_cloudActiveFileId.clear(); };
    return operation;
}

void FilesStore::setProgress(double fraction)
{
    m_cloudProgress = std::clamp(fraction, 0.0, 1.0);
    notifyListeners();
}

QCoro::Task<> FilesStore::uploadCloudFiles()
{
    if (!canStart())
        co_return;
    FileDialogs *dialogs = m_session.platform().dialogs.get();
    QStringList chosen;
    // Without a dialog service the choice stays empty and ends in uploadLocalFiles as "No files
    // selected".
    if (dialogs)
        chosen
            = co_await whileAlive(this, dialogs->openFiles(m_session.t(QStringLiteral("upload"))));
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
    // Leaving here also keeps count above zero, which the progress below divides by.
    if (paths.isEmpty()) {
        m_cloudNotice = QStringLiteral("No files selected");
        notifyListeners();
        co_return;
    }
    const qsizetype count = paths.size();
    qsizetype done = 0;
    const auto onProgress = [this, &done, count](double fraction) {
        // Finished files plus the current file's share: with 4 files, 1 done and the second half
        // sent, (1 + 0.5) / 4 = 0.375. done is captured by reference so that later calls see it
        // grow.
        setProgress((double(done) + std::clamp(fraction, 0.0, 1.0)) / double(count));
    };
    // The closure must stay a named local: its coroutine reads the captures through it after each
    // suspension, and this frame lives until runOperation finishes.
    const auto steps = [&]() -> QCoro::Task<> {
        for (const QString &path : paths) {
            const VeluntFileAsset asset = co_await whileAlive(
                this, m_api.uploadCloudFilePath(m_session.language(), onProgress, path));
            ++done;
            // Each file goes on top, so uploading A then B lists B first. An error thrown by a
            // later upload leaves these rows in place and skips the refresh.
            m_files.insert(0, DemoFile::fromApi(asset));
            setProgress(double(done) / double(count));
        }
        // The refresh is optional, and calling an empty std::function would throw.
        if (m_contentRefresh)
            co_await whileAlive(this, m_contentRefresh());
    };
    Operation upload
        = cloudOperation(QString(), uploadingNotice(count), QStringLiteral("Upload failed: "));
    upload.successNotice = QStringLiteral("Upload complete");
    co_await runOperation(*this, cloudStatus(), std::move(upload), steps);
}

QCoro::Task<> FilesStore::downloadCloudFile(DemoFile file)
{
    if (!canStart() || !file.id)
        co_return;
    FileDialogs *dialogs = m_session.platform().dialogs.get();
    std::optional<QString> folder;
    if (dialogs)
        folder
            = co_await whileAlive(this, dialogs->chooseFolder(QStringLiteral("Save ") + file.name));
    // A missing or blank folder ends here, before runOperation, so no busy state is entered.
    if (!folder || folder->trimmed().isEmpty()) {
        m_cloudNotice = QStringLiteral("Download cancelled");
        notifyListeners();
        co_return;
    }
    const auto onProgress = [this](double fraction) { setProgress(fraction); };
    const auto steps = [&]() -> QCoro::Task<> {
        const QString saved = co_await whileAlive(
            this, m_api.downloadCloudFile(*file.id, *folder, file.name, onProgress));
        // Uses the returned path, since the saved name can differ from file.name.
        m_cloudNotice = QStringLiteral("Saved to ") + saved;
    };
    co_await runOperation(*this, cloudStatus(),
        cloudOperation(*file.id, QStringLiteral("Downloading ") + file.name,
            QStringLiteral("Download failed: ")),
        steps);
}

QCoro::Task<> FilesStore::deleteCloudFile(DemoFile file)
{
    if (!canStart() || !file.id)
        co_return;
    const QString id = *file.id;
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.deleteCloudFile(id));
        // Runs only after the service call has returned, so an error thrown by it keeps the row.
        // Rows without an id compare unequal to any id and stay.
        m_files.removeIf([&id](const DemoFile &entry) { return entry.id == id; });
        m_cloudProgress = 1.0;
        m_cloudNotice = QStringLiteral("Deleted ") + file.name;
    };
    co_await runOperation(*this, cloudStatus(),
        cloudOperation(
            id, QStringLiteral("Deleting ") + file.name, QStringLiteral("Delete failed: ")),
        steps);
}

std::optional<DemoFile> FilesStore::fileById(const QString &fileId) const
{
    for (const DemoFile &file : m_files.items()) {
        // Rows without an id are passed over, so sample files are never found. The result is a
        // copy, which stays valid if the list changes during the operation.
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
        // Web links and other remote URLs are left out here; existence is checked later by
        // existingFiles.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    uploadLocalFiles(paths);
}

bool FilesStore::hasLocalFiles(const QList<QUrl> &urls)
{
    // Looks only at the kind of URL, not at the disk, and is false for an empty list.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}
