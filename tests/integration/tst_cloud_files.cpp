// The cloud files of a signed-in user against a real velunt-devserver: uploads
// through the file dialog with their progress, the list, a download next to a
// file of the same name, deletes, uploads that fail part-way, and names this
// system cannot take as they are.
#include "app/velunt_state.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps the store's order, so comparing the result checks the sorting as well as the content.
QStringList namesOf(const FilesStore &store)
{
    QStringList names;
    for (const DemoFile &file : store.files().items())
        names.append(file.name);
    return names;
}

// Gives the first match, or a default item without an id when the name is absent. Callers that
// need the file must check for that themselves.
DemoFile fileNamed(const FilesStore &store, const QString &name)
{
    for (const DemoFile &file : store.files().items()) {
        if (file.name == name)
            return file;
    }
    return {};
}

// Uploads bytes under a name, as a device whose files may have that name does:
// this one cannot hold a name longer than 255 bytes to upload it from.
bool uploadNamed(const VeluntApi &api, const QString &name, const QByteArray &bytes)
{
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    QHttpPart upload;
    // The name stands unescaped between the quotes as UTF-8, so it must hold no quote or line
    // break.
    upload.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"upload\"; filename=\"%1\"").arg(name).toUtf8());
    upload.setBody(bytes);
    form.append(upload);
    QNetworkRequest request(api.resolve(QStringLiteral("/cloud/files")));
    api._applyHeaders(request, false);
    // The size is that of the file's bytes alone, without the multipart framing around them.
    request.setRawHeader("X-Velunt-File-Size", QByteArray::number(bytes.size()));
    QNetworkAccessManager network;
    // The form must outlive the reply that reads from it. Locals are destroyed in reverse order,
    // so the reply goes first, then the network manager, then the form.
    const std::unique_ptr<QNetworkReply> reply(network.post(request, &form));
    waitUntil([&] { return reply->isFinished(); });
    return reply->error() == QNetworkReply::NoError;
}

// Every progress figure and notice the store showed, in order.
struct StoreWatch
{
    // Recording starts with the first change after construction; what the store showed before is
    // not kept. A value equal to the last one recorded is skipped, since the signal also fires for
    // other reasons, but one that returns later is recorded again. The connection holds this
    // object's address, so a watch must stay where it was made.
    explicit StoreWatch(FilesStore &store)
    {
        QObject::connect(&store, &VeluntStore::changed, &store, [this, &store] {
            if (progress.isEmpty() || progress.last() != store.cloudProgress())
                progress.append(store.cloudProgress());
            if (notices.isEmpty() || notices.last() != store.cloudNotice())
                notices.append(store.cloudNotice());
        });
    }
    // The comparison is approximate because fractions such as 1/3 are computed in floating point.
    // The tolerance is relative, so it suits values away from zero.
    bool reached(double value) const
    {
        return std::any_of(progress.begin(), progress.end(),
            [value](double seen) { return qFuzzyCompare(seen, value); });
    }
    // Both ends are excluded: the start of a file and its completion do not count as movement
    // within it.
    bool passedBetween(double low, double high) const
    {
        return std::any_of(progress.begin(), progress.end(),
            [=](double seen) { return seen > low && seen < high; });
    }

    QList<double> progress;
    QStringList notices;
};

} // namespace

// The tests share one server, platform and folder, but each registers an account of its own, so
// each begins with an empty cloud list. They also work in separate subfolders, which keeps files
// of the same name apart.
class CloudFilesFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void uploadListDownloadAndDelete();
    void cancelledDialogsOnlySaySo();
    void aFileGoneBeforeItsTurnStopsTheUpload();
    void anExpiredTokenIsRefreshedOnceForTheUpload();
    void droppedFilesUploadLikeChosenOnes();
    void aLongNameAndALinkToNothingStillSave();

private:
    std::unique_ptr<VeluntState> signedInState(const QString &name);

    DevServerProcess m_server;
    TestPlatform m_platform;
    QTemporaryDir m_folder;
    // Numbers the accounts so that no address or username repeats on the shared server.
    int m_accounts = 0;
};

void CloudFilesFlowTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

std::unique_ptr<VeluntState> CloudFilesFlowTest::signedInState(const QString &name)
{
    m_platform.store = std::make_shared<MemorySecureStore>(); // no session of an earlier test
    auto state = testState(m_platform.make(m_server.baseUrl()));
    waitUntil([&] { return !state->restoringSession(); });
    const QString email = QStringLiteral("%1%2@cloud.test").arg(name).arg(++m_accounts);
    // QVERIFY returns without a value and cannot be used in a function that returns one, so a
    // failed registration is only logged here and shows up in the checks of the calling test.
    if (!registerThroughClient(*state, email, name + QString::number(m_accounts)))
        qWarning("could not register %s", qPrintable(email));
    return state;
}

void CloudFilesFlowTest::uploadListDownloadAndDelete()
{
    auto state = signedInState(QStringLiteral("uploader"));
    FilesStore &files = *state->files();
    QCOMPARE(files.files().size(), 0); // a new account has none
    const QDir source(m_folder.filePath(QStringLiteral("source")));
    QVERIFY(source.mkpath(QStringLiteral(".")));
    // The file is this large so that its upload takes long enough to report progress before it is
    // done, which passedBetween relies on below.
    const QByteArray movie(48 * 1024 * 1024, 'm');
    // Five paths are chosen, but the blank one and the missing one are dropped before the count is
    // announced, which leaves three files.
    m_platform.dialogs->nextFiles = { writeFile(source, QStringLiteral("clip.mp4"), movie),
        writeFile(source, QStringLiteral("notes.txt"), "cloud notes"), QStringLiteral("  "),
        source.filePath(QStringLiteral("missing.txt")),
        writeFile(source, QStringLiteral("song.flac"), QByteArray(4 * 1024 * 1024, 's')) };

    // The watch has to exist before the upload starts, or the "Uploading" notice would be missed.
    StoreWatch watch(files);
    runTask(files.uploadCloudFiles(), std::chrono::seconds(60));
    QCOMPARE(watch.notices.first(), QStringLiteral("Uploading 3 files"));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Upload complete"));
    QVERIFY(!files.cloudBusy());
    // Each of the three files is worth a third of the bar whatever its size: 1/3 after the clip,
    // 2/3 after the tiny notes file.
    QVERIFY2(watch.reached(1.0 / 3) && watch.reached(2.0 / 3),
        qPrintable(QString::number(watch.progress.size())));
    // Within the first file the bar moves before the file is done.
    QVERIFY(watch.passedBetween(0.0, 1.0 / 3));
    // The bar may stand still but never step back, not even where one file ends and the next
    // begins.
    QVERIFY(std::is_sorted(watch.progress.begin(), watch.progress.end()));
    QCOMPARE(watch.progress.last(), 1.0);

    // After the refresh the list is the server's, newest first.
    QCOMPARE(namesOf(files),
        (QStringList { QStringLiteral("song.flac"), QStringLiteral("notes.txt"),
            QStringLiteral("clip.mp4") }));
    // This is a copy, so its id is still at hand for the second delete below, when the list no
    // longer holds the file.
    const DemoFile clip = fileNamed(files, QStringLiteral("clip.mp4"));
    QCOMPARE(clip.type, QStringLiteral("video"));
    QCOMPARE(clip.sizeBytes, movie.size());
    // The label counts in steps of 1024: 50331648 bytes are 48 MB, where steps of 1000 would give
    // about 50.
    QCOMPARE(clip.sizeLabel, QStringLiteral("48 MB"));
    // The sum is 50331648 for the clip, 11 for "cloud notes" and 4194304 for the song, 54525963 in
    // all.
    QCOMPARE(files.totalBytes(), movie.size() + 11 + 4 * 1024 * 1024);

    const QDir target(m_folder.filePath(QStringLiteral("target")));
    QVERIFY(target.mkpath(QStringLiteral(".")));
    // A file of this name already in the folder makes the download take the next free name, "notes
    // (1).txt". Both contents are read afterwards to show that neither replaced the other.
    writeFile(target, QStringLiteral("notes.txt"), "older notes");
    // The dialog answers with a folder; the store adds the file's name to it.
    m_platform.dialogs->nextPath = target.path();
    runTask(files.downloadCloudFile(fileNamed(files, QStringLiteral("notes.txt"))));
    QCOMPARE(m_platform.dialogs->titles.last(), QStringLiteral("Save notes.txt"));
    const QString saved = target.filePath(QStringLiteral("notes (1).txt"));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Saved to ") + QDir::toNativeSeparators(saved));
    QCOMPARE(readFile(saved), QByteArray("cloud notes"));
    QCOMPARE(readFile(target.filePath(QStringLiteral("notes.txt"))), QByteArray("older notes"));
    QVERIFY(watch.notices.contains(QStringLiteral("Downloading notes.txt")));
    QVERIFY(files.cloudActiveFileId().isEmpty());

    runTask(files.deleteCloudFile(clip));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Deleted clip.mp4"));
    QCOMPARE(files.cloudProgress(), 1.0);
    QCOMPARE(
        namesOf(files), (QStringList { QStringLiteral("song.flac"), QStringLiteral("notes.txt") }));
    // The list is compared again after a fresh answer from the server, so the clip is not merely
    // hidden in the client.
    runTask(state->refreshPrimaryData(true));
    QCOMPARE(
        namesOf(files), (QStringList { QStringLiteral("song.flac"), QStringLiteral("notes.txt") }));

    // Deleting it again: the server no longer knows it, the list stays as it is.
    runTask(files.deleteCloudFile(clip));
    QVERIFY2(
        !files.cloudNotice().startsWith(QLatin1String("Deleted")), qPrintable(files.cloudNotice()));
    QCOMPARE(files.files().size(), 2);
}

void CloudFilesFlowTest::cancelledDialogsOnlySaySo()
{
    auto state = signedInState(QStringLiteral("canceller"));
    FilesStore &files = *state->files();
    // An empty list stands for a cancelled file dialog, as nullopt further down stands for a
    // cancelled folder dialog.
    m_platform.dialogs->nextFiles = {};
    runTask(files.uploadCloudFiles());
    QCOMPARE(files.cloudNotice(), QStringLiteral("No files selected"));

    DemoFile remote;
    remote.id = QStringLiteral("some-id");
    remote.name = QStringLiteral("remote.txt");
    StoreWatch watch(files);
    m_platform.dialogs->nextPath = std::nullopt;
    runTask(files.downloadCloudFile(remote));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Download cancelled"));
    // The cancellation is the only notice, so "Downloading" is not announced until a folder has
    // been chosen.
    QCOMPARE(watch.notices, QStringList { QStringLiteral("Download cancelled") });
    QVERIFY(!files.cloudBusy());

    // Sample files have no id: nothing happens, not even a dialog.
    const qsizetype dialogs = m_platform.dialogs->titles.size();
    runTask(files.downloadCloudFile(DemoFile::samples().first()));
    runTask(files.deleteCloudFile(DemoFile::samples().first()));
    // The count of dialogs is the telling check: the next path is still nullopt, so a dialog
    // opened by mistake would end in the same "Download cancelled" notice.
    QCOMPARE(m_platform.dialogs->titles.size(), dialogs);
    QCOMPARE(files.cloudNotice(), QStringLiteral("Download cancelled"));
}

void CloudFilesFlowTest::aFileGoneBeforeItsTurnStopsTheUpload()
{
    auto state = signedInState(QStringLiteral("mover"));
    FilesStore &files = *state->files();
    const QDir source(m_folder.filePath(QStringLiteral("moving")));
    QVERIFY(source.mkpath(QStringLiteral(".")));
    const QString first = writeFile(source, QStringLiteral("first.txt"), "first");
    const QString second = writeFile(source, QStringLiteral("second.txt"), "second");
    // Both files exist when they are chosen, so neither is left out at the start as a missing path
    // would be. The loss is met only when the second file's turn comes.
    m_platform.dialogs->nextFiles = { first, second };
    // The second file disappears once the first is up.
    QObject::connect(&files, &VeluntStore::changed, &files, [&] {
        // With two files the bar stands at 0.5 once the first is up. Later changes run this again,
        // where removing a file already gone does nothing.
        if (files.cloudProgress() >= 0.5)
            QFile::remove(second);
    });
    runTask(files.uploadCloudFiles());
    QCOMPARE(files.cloudNotice(), QStringLiteral("Upload failed: No such file or directory"));
    QVERIFY(!files.cloudBusy());
    // The first file stays uploaded and is listed although the batch as a whole failed.
    QCOMPARE(namesOf(files), QStringList { QStringLiteral("first.txt") });
}

// The server refuses the head of the upload (401) without reading its body;
// the transport refreshes once and sends the whole file again.
void CloudFilesFlowTest::anExpiredTokenIsRefreshedOnceForTheUpload()
{
    auto state = signedInState(QStringLiteral("late"));
    state->realtime()->dispose(); // nothing else may meet the stale token first
    VeluntApi &api = state->session()->api();
    // Only the access token is replaced. The refresh token stays the real one, since without it
    // the refresh could not succeed.
    runTask(api.setTokenPair({ QStringLiteral("expired-access-token"), *api.refreshToken() }));
    const QDir source(m_folder.filePath(QStringLiteral("late")));
    QVERIFY(source.mkpath(QStringLiteral(".")));
    const QString path
        = writeFile(source, QStringLiteral("late.bin"), QByteArray(3 * 1024 * 1024, 'l'));

    // The spy is set up after the tokens are swapped and before the upload, so it counts just the
    // refreshes that the upload causes.
    QSignalSpy refreshes(&api, &VeluntApi::refreshFinished);
    runTask(state->files()->uploadLocalFiles({ path }));
    QCOMPARE(state->files()->cloudNotice(), QStringLiteral("Upload complete"));
    QCOMPARE(refreshes.size(), 1);
    QCOMPARE(refreshes.first().first().toBool(), true);
    QCOMPARE(namesOf(*state->files()), QStringList { QStringLiteral("late.bin") });
    QCOMPARE(fileNamed(*state->files(), QStringLiteral("late.bin")).sizeBytes, 3 * 1024 * 1024);
    // The server's uploads folder holds no file afterwards, neither from the refused attempt nor
    // from the one that went through.
    QCOMPARE(QDir(m_server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files),
        QStringList());
}

// Only local files are taken from a drop; folders and web addresses are not.
void CloudFilesFlowTest::droppedFilesUploadLikeChosenOnes()
{
    auto state = signedInState(QStringLiteral("dropper"));
    FilesStore &files = *state->files();
    const QDir source(m_folder.filePath(QStringLiteral("dropped")));
    QVERIFY(source.mkpath(QStringLiteral("folder")));
    const QString photo = writeFile(source, QStringLiteral("photo.png"), "png bytes");
    // One local file among the addresses is enough for a drop to be accepted; web addresses alone
    // are not.
    QVERIFY(FilesStore::hasLocalFiles(
        { QUrl(QStringLiteral("https://example.com/a.png")), QUrl::fromLocalFile(photo) }));
    QVERIFY(!FilesStore::hasLocalFiles({ QUrl(QStringLiteral("https://example.com/a.png")) }));

    StoreWatch watch(files);
    // This call starts the upload without giving back a task to run, so the test polls for the
    // final notice instead. Of the three dropped items only the photo counts, hence "1 file" in
    // the singular.
    files.startDroppedUpload({ QUrl::fromLocalFile(photo),
        QUrl::fromLocalFile(source.filePath(QStringLiteral("folder"))),
        QUrl(QStringLiteral("https://example.com/a.png")) });
    QTRY_COMPARE(files.cloudNotice(), QStringLiteral("Upload complete"));
    QCOMPARE(watch.notices.first(), QStringLiteral("Uploading 1 file"));
    QCOMPARE(namesOf(files), QStringList { QStringLiteral("photo.png") });
    // The type follows from the name, since the bytes sent are plain text and no image.
    QCOMPARE(fileNamed(files, QStringLiteral("photo.png")).type, QStringLiteral("photo"));
}

// 155 Cyrillic letters are 314 bytes with the extension, more than a name may
// have here; the next free name after it is held by a link to nothing.
void CloudFilesFlowTest::aLongNameAndALinkToNothingStillSave()
{
    auto state = signedInState(QStringLiteral("longname"));
    FilesStore &files = *state->files();
    // The letter is given by its code point; it takes two bytes in UTF-8, which the length sums
    // here depend on.
    const QString zhe(1, QChar(0x0436));
    const QString longName = zhe.repeated(155) + QStringLiteral(".txt");
    QVERIFY(uploadNamed(state->session()->api(), longName, "long name"));
    runTask(state->refreshPrimaryData(true));
    const DemoFile file = fileNamed(files, longName);
    // An item without an id would mean that the name was not found in the list, for instance
    // because the server had altered it.
    QVERIFY(file.id);

    const QDir target(m_folder.filePath(QStringLiteral("longname")));
    QVERIFY(target.mkpath(QStringLiteral(".")));
    m_platform.dialogs->nextPath = target.path();
    runTask(files.downloadCloudFile(file));
    // 119 letters are 238 bytes, 242 with ".txt". That leaves 13 of the 255 for a number: with "
    // (1)" the name comes to 246 bytes.
    const QString cut = zhe.repeated(119);
    const QString saved = target.filePath(cut + QStringLiteral(".txt"));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Saved to ") + QDir::toNativeSeparators(saved));
    QCOMPARE(readFile(saved), QByteArray("long name"));

    const QString nowhere = m_folder.filePath(QStringLiteral("nowhere.txt"));
    // An existence check that follows links reports this one as absent, so the name would look
    // free and the download would be written through it. The first download already holds the
    // plain name, so the second has to pass over both and take " (2)".
    QVERIFY(QFile::link(nowhere, target.filePath(cut + QStringLiteral(" (1).txt"))));
    runTask(files.downloadCloudFile(file));
    const QString next = target.filePath(cut + QStringLiteral(" (2).txt"));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Saved to ") + QDir::toNativeSeparators(next));
    QCOMPARE(readFile(next), QByteArray("long name"));
    // Had the bytes gone through the link, they would have created this file.
    QVERIFY(!QFileInfo::exists(nowhere));
}

QTEST_MAIN(CloudFilesFlowTest)
#include "tst_cloud_files.moc"
