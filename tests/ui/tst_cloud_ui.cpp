// The cloud files screen as a user sees it: the count line, the kind filter,
// disabled buttons of sample files, the delete confirmation, a tile whose
// download is under way, and a list that keeps its tiles and place while an
// upload and the refresh after it change it.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/devserver_process.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QCoroSignal>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file dialog that stays open until the test closes it with its answer.
class HeldDialogs : public ScriptedDialogs
{
public:
    // The title is recorded before the coroutine suspends, so a test can tell from titles that the
    // dialog is open. nextFiles is read only after the timer fires, so the answer may still be set
    // while the dialog is held.
    QCoro::Task<QStringList> openFiles(QString title) override
    {
        titles.append(title);
        co_await qCoro(&m_close, &QTimer::timeout);
        co_return nextFiles;
    }
    // A zero, single-shot timer resumes openFiles from the event loop rather than inside this
    // call. The caller must therefore let events run before the answer has any effect.
    void close()
    {
        m_close.setSingleShot(true);
        m_close.start(0);
    }

private:
    QTimer m_close;
};

// Builds the file through fromApi with an id, unlike the sample file, so its tile has working
// buttons. The type is the word the filter chips choose by, such as "book".
DemoFile serviceFile(const QString &id, const QString &name, const QString &type, qint64 size)
{
    VeluntFileAsset asset;
    asset.id = id;
    asset.originalName = name;
    asset.fileType = type;
    asset.sizeBytes = size;
    return DemoFile::fromApi(asset);
}

// The tiles that lie in the list's view, by file name.
QMap<QString, QPointer<QQuickItem>> tilesInView(QQuickItem *list)
{
    QMap<QString, QPointer<QQuickItem>> tiles;
    const QRectF view(0, 0, list->width(), list->height());
    const auto *grid = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *tile : grid->childItems()) {
        const QRectF place = tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height()));
        if (tile->isVisible() && tile->objectName().startsWith(QLatin1String("fileTile_"))
            && view.intersects(place))
            tiles.insert(tile->objectName().mid(9), tile);
    }
    return tiles;
}

// What a view of the model hears that would make it drop its rows.
struct Resets
{
    explicit Resets(QAbstractItemModel *model)
        : reset(model, &QAbstractItemModel::modelReset)
        , layout(model, &QAbstractItemModel::layoutChanged)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , inserted(model, &QAbstractItemModel::rowsInserted)
    { }
    QSignalSpy reset, layout, removed, inserted;
};

} // namespace

class CloudUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadVeluntFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void filterChipsChooseTheTilesShown();
    void deleteAsksFirstAndOnlyDeleteDeletes();
    void aDownloadShowsItsRingOnItsTile();
    void droppedFilesShowAHintAndUpload();
    void aChoiceMadeWhileBusyIsDropped();
    void anUploadAndTheRefreshAfterItKeepTheRowsShown();
    void tabReachesEveryFile();
    void aGrowingHeaderKeepsTheTopInView();
    void aLongListMakesOnlyTheTilesInSight();

private:
    std::unique_ptr<VeluntState> stateWithFiles()
    {
        auto state = testState(m_platform.make(m_server.baseUrl()));
        waitUntil([&] { return !state->restoringSession(); });
        signInLocally(*state);
        QList<DemoFile> files { serviceFile(QStringLiteral("f1"), QStringLiteral("novel.epub"),
                                    QStringLiteral("book"), 1536),
            serviceFile(QStringLiteral("f2"), QStringLiteral("beach.jpg"), QStringLiteral("photo"),
                1024 * 1024),
            serviceFile(
                QStringLiteral("f3"), QStringLiteral("trip.mp4"), QStringLiteral("video"), 10240) };
        files.append(DemoFile::samples().first()); // a book without an id
        state->files()->showFiles(files);
        return state;
    }
    bool show(QQuickView &view, VeluntState *state, QSize size = { 1100, 900 })
    {
        showScreen(view, state, QStringLiteral("Files/CloudScreen.qml"), size);
        return view.rootObject() && QTest::qWaitForWindowExposed(&view)
            && QTest::qWaitForWindowActive(&view);
    }
    QQuickItem *find(QQuickView &view, const QString &name)
    {
        return findItem(view.contentItem(), name);
    }
    // The names of the tiles shown, in reading order.
    QStringList visibleTiles(QQuickView &view)
    {
        QList<QQuickItem *> tiles;
        for (QQuickItem *tile : find(view, QStringLiteral("fileGrid"))->childItems()) {
            if (tile->isVisible() && tile->objectName().startsWith(QLatin1String("fileTile_")))
                tiles.append(tile);
        }
        std::sort(tiles.begin(), tiles.end(), [](const QQuickItem *a, const QQuickItem *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList names;
        for (const QQuickItem *tile : tiles)
            names.append(tile->objectName().mid(9));
        return names;
    }

    // The path is tested first, or a download would get one of the general answers below. Its
    // answer is held back so that a test can look at the screen while the download runs.
    CannedServer m_server { [](const RecordedRequest &request) {
        if (request.path.endsWith(QLatin1String("/download")))
            return CannedAnswer { 200, "picture bytes", {}, 1500 };
        if (request.method == "POST")
            return CannedAnswer { 201, R"({"id":"f9","original_name":"dropped.txt"})", {}, 0 };
        return CannedAnswer { 200, request.method == "DELETE" ? "{}" : "[]", {}, 0 };
    } };
    TestPlatform m_platform;
};

void CloudUiTest::filterChipsChooseTheTilesShown()
{
    QmlWarningGuard guard;
    auto state = stateWithFiles();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_COMPARE(visibleTiles(view).size(), 4);
    const QString count = QStringLiteral("4 files - 1.0 MB");
    QCOMPARE(find(view, QStringLiteral("cloudCount"))->property("text").toString(), count);
    QVERIFY(find(view, QStringLiteral("filter_all"))->property("selected").toBool());

    click(view, find(view, QStringLiteral("filter_book")));
    QTRY_COMPARE(visibleTiles(view),
        (QStringList { QStringLiteral("novel.epub"), QStringLiteral("Velunt-roadmap.pdf") }));
    QVERIFY(find(view, QStringLiteral("filter_book"))->property("selected").toBool());
    QVERIFY(!find(view, QStringLiteral("filter_all"))->property("selected").toBool());

    // No music: an empty grid, while the count line still counts every file.
    click(view, find(view, QStringLiteral("filter_music")));
    QTRY_COMPARE(visibleTiles(view), QStringList());
    QCOMPARE(find(view, QStringLiteral("cloudCount"))->property("text").toString(), count);

    // The sample has no id: both of its buttons are off; a service file's are on.
    click(view, find(view, QStringLiteral("filter_all")));
    QTRY_COMPARE(visibleTiles(view).size(), 4);
    QQuickItem *sample = find(view, QStringLiteral("fileTile_Velunt-roadmap.pdf"));
    QVERIFY(!findItem(sample, QStringLiteral("downloadButton"))->isEnabled());
    QVERIFY(!findItem(sample, QStringLiteral("deleteButton"))->isEnabled());
    QQuickItem *photo = find(view, QStringLiteral("fileTile_beach.jpg"));
    QVERIFY(findItem(photo, QStringLiteral("downloadButton"))->isEnabled());
    QVERIFY(guard.warnings().isEmpty());
}

void CloudUiTest::deleteAsksFirstAndOnlyDeleteDeletes()
{
    QmlWarningGuard guard;
    auto state = stateWithFiles();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_trip.mp4")));
    // The tile and button are looked up again on each call, so no pointer is kept from before the
    // dialog opened or closed.
    const auto deleteButton = [&] {
        return findItem(
            find(view, QStringLiteral("fileTile_trip.mp4")), QStringLiteral("deleteButton"));
    };
    // The dialog belongs to its tile.
    const auto dialog = [&]() -> QObject * {
        // The tile itself disappears after a delete, hence the null check.
        QQuickItem *tile = find(view, QStringLiteral("fileTile_trip.mp4"));
        return tile ? tile->findChild<QObject *>(QStringLiteral("deleteFileDialog")) : nullptr;
    };

    click(view, deleteButton());
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    QCOMPARE(dialog()->property("title").toString(), QStringLiteral("Delete trip.mp4?"));
    QMetaObject::invokeMethod(dialog(), "reject");
    // A rejected dialog has to be gone from the tile, not just closed, so the second click must
    // create a new one.
    QTRY_VERIFY(!dialog());
    // Zero holds because the test that ran before sends nothing to this path. The second half
    // compares with a count taken beforehand instead.
    QCOMPARE(m_server.count(QStringLiteral("/api/cloud/files/f3")), 0);
    QVERIFY(find(view, QStringLiteral("fileTile_trip.mp4")));

    const int deletesBefore = m_server.count(QStringLiteral("/api/cloud/files/f3"));
    click(view, deleteButton());
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    QMetaObject::invokeMethod(dialog(), "accept");
    // The notice comes after the server's answer, so the request is already recorded and the
    // counts below need no waiting.
    QTRY_COMPARE(state->files()->cloudNotice(), QStringLiteral("Deleted trip.mp4"));
    QCOMPARE(m_server.count(QStringLiteral("/api/cloud/files/f3")), deletesBefore + 1);
    QCOMPARE(m_server.requests.last().method, QByteArray("DELETE"));
    QTRY_VERIFY(!find(view, QStringLiteral("fileTile_trip.mp4")));
    QCOMPARE(guard.warnings(), QStringList());
}

void CloudUiTest::aDownloadShowsItsRingOnItsTile()
{
    auto state = stateWithFiles();
    QTemporaryDir folder;
    // Set before the click, because the download asks for its folder first.
    m_platform.dialogs->nextPath = folder.path();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_beach.jpg")));
    QQuickItem *photo = find(view, QStringLiteral("fileTile_beach.jpg"));
    const qsizetype hapticsBefore = m_platform.haptics->played.size();
    click(view, findItem(photo, QStringLiteral("downloadButton")));

    // From here to the haptics check the answer must still be outstanding. The busy tile swaps its
    // button for the ring, while other tiles keep theirs but disabled.
    QTRY_VERIFY(state->files()->cloudBusy());
    QTRY_VERIFY(findItem(photo, QStringLiteral("fileProgress"))->isVisible());
    QVERIFY(!findItem(photo, QStringLiteral("downloadButton"))->isVisible());
    QQuickItem *book = find(view, QStringLiteral("fileTile_novel.epub"));
    QVERIFY(!findItem(book, QStringLiteral("fileProgress"))->isVisible());
    QVERIFY(!findItem(book, QStringLiteral("downloadButton"))->isEnabled());
    QCOMPARE(find(view, QStringLiteral("cloudNotice"))->property("text").toString(),
        QStringLiteral("Downloading beach.jpg"));
    QCOMPARE(m_platform.haptics->played.size(), hapticsBefore + 1); // the tap before the download

    QTRY_VERIFY_WITH_TIMEOUT(!state->files()->cloudBusy(), 10000);
    // The view hears of the change on its next frame, not at once.
    QTRY_VERIFY(findItem(photo, QStringLiteral("downloadButton"))->isVisible());
    QTRY_COMPARE(find(view, QStringLiteral("cloudNotice"))->property("text").toString(),
        QStringLiteral("Saved to ")
            + QDir::toNativeSeparators(folder.filePath(QStringLiteral("beach.jpg"))));
}

void CloudUiTest::droppedFilesShowAHintAndUpload()
{
    auto state = stateWithFiles();
    QTemporaryDir folder;
    QFile dropped(folder.filePath(QStringLiteral("dropped.txt")));
    // The text is 7 bytes long. Closing the file writes it out before the upload reads it.
    QVERIFY(dropped.open(QIODevice::WriteOnly) && dropped.write("dropped") == 7);
    dropped.close();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_trip.mp4")));
    QQuickItem *hint = find(view, QStringLiteral("dropHint"));
    QVERIFY(!hint->isVisible());

    // A web address is not a local file, so this drag must not bring up the hint.
    QMimeData webOnly;
    webOnly.setUrls({ QUrl(QStringLiteral("https://example.com/a.txt")) });
    const QPoint centre(550, 450);
    QDragEnterEvent refused(centre, Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &refused);
    QVERIFY(!hint->isVisible());
    // Ends the refused drag, so the next enter event starts a new one.
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(&view, &left);

    QMimeData local;
    local.setUrls({ QUrl::fromLocalFile(dropped.fileName()) });
    QDragEnterEvent enter(centre, Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QTRY_VERIFY(hint->isVisible());
    const int uploadsBefore = m_server.count(QStringLiteral("/api/cloud/files"));
    QDropEvent drop(centre, Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    QTRY_VERIFY(!hint->isVisible());
    QTRY_COMPARE(state->files()->cloudNotice(), QStringLiteral("Upload complete"));
    // Asks for more rather than exactly one more, which leaves room for other requests to the same
    // path. The check below finds the upload itself by its file name.
    QVERIFY(m_server.count(QStringLiteral("/api/cloud/files")) > uploadsBefore);
    QVERIFY(std::any_of(
        m_server.requests.begin(), m_server.requests.end(), [](const RecordedRequest &r) {
            return r.method == "POST" && r.body.contains("filename=\"dropped.txt\"");
        }));
}

// The file dialog does not hold the busy flag: a delete may start while it is
// open, and the files chosen then are not uploaded beside it.
void CloudUiTest::aChoiceMadeWhileBusyIsDropped()
{
    CannedServer slowDeletes([](const RecordedRequest &request) {
        return CannedAnswer { 200, request.method == "DELETE" ? "{}" : "[]", {},
            request.method == "DELETE" ? 800 : 0 };
    });
    TestPlatform platform;
    auto dialogs = std::make_shared<HeldDialogs>();
    platform.dialogs = dialogs;
    VeluntState state(platform.make(slowDeletes.baseUrl()));
    watchListModels(state);
    waitUntil([&] { return !state.restoringSession(); });
    signInLocally(state);
    const DemoFile file = serviceFile(
        QStringLiteral("f1"), QStringLiteral("old.txt"), QStringLiteral("unknown"), 3);
    state.files()->showFiles({ file });
    QTemporaryDir folder;
    QFile chosen(folder.filePath(QStringLiteral("new.txt")));
    QVERIFY(chosen.open(QIODevice::WriteOnly));
    chosen.close();
    dialogs->nextFiles = { chosen.fileName() };

    state.files()->uploadCloudFiles();
    QCOMPARE(dialogs->titles.size(), 1); // the dialog is open
    state.files()->deleteCloudFile(file);
    QVERIFY(state.files()->cloudBusy());
    dialogs->close();
    QTRY_VERIFY_WITH_TIMEOUT(!state.files()->cloudBusy(), 5000);
    QCOMPARE(state.files()->cloudNotice(), QStringLiteral("Deleted old.txt"));
    QTest::qWait(200);
    QCOMPARE(slowDeletes.count(QStringLiteral("/api/cloud/files")), 0);
}

// An upload puts its file at the top of the list, and the content refresh
// after it finds the list as the server has it: the tiles the reader saw stay
// the same objects where the reader left them, and no view hears a reset.
void CloudUiTest::anUploadAndTheRefreshAfterItKeepTheRowsShown()
{
    QmlWarningGuard guard;
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    TestPlatform platform;
    VeluntState state(platform.make(server.baseUrl()));
    waitUntil([&] { return !state.restoringSession(); });
    QVERIFY(registerThroughClient(
        state, QStringLiteral("keeper@cloud.test"), QStringLiteral("keeper")));
    QTemporaryDir folder;
    for (int i = 0; i < 45; ++i)
        platform.dialogs->nextFiles.append(writeFile(QDir(folder.path()),
            QStringLiteral("file-%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x"));
    FilesStore &files = *state.files();
    runTask(files.uploadCloudFiles(), std::chrono::seconds(60));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Upload complete"));
    QCOMPARE(files.files().size(), 45);

    QQuickView view;
    QVERIFY(show(view, &state));
    QQuickItem *list = find(view, QStringLiteral("cloudList"));
    QTRY_VERIFY(!tilesInView(list).isEmpty());
    list->setProperty("contentY", list->property("originY").toDouble() + 700);
    QTRY_VERIFY(!tilesInView(list).contains(QStringLiteral("file-44.txt")));
    const QMap<QString, QPointer<QQuickItem>> before = tilesInView(list);
    const double scrolledTo = list->property("contentY").toDouble();
    Resets shown(list->property("model").value<QAbstractItemModel *>());
    Resets stored(state.files()->property("files").value<QAbstractItemModel *>());

    platform.dialogs->nextFiles
        = { writeFile(QDir(folder.path()), QStringLiteral("report.pdf"), "new") };
    runTask(files.uploadCloudFiles(), std::chrono::seconds(30));
    QCOMPARE(files.cloudNotice(), QStringLiteral("Upload complete"));
    QCOMPARE(files.files().at(0).name, QStringLiteral("report.pdf"));
    // Once the view has drawn the list again, its delegates are as they will stay.
    QSignalSpy drawn(&view, &QQuickWindow::frameSwapped);
    view.update();
    QVERIFY(drawn.wait());
    for (auto tile = before.cbegin(); tile != before.cend(); ++tile) {
        QVERIFY2(tile.value(), qPrintable(tile.key()));
        QCOMPARE(find(view, QStringLiteral("fileTile_") + tile.key()), tile.value().data());
    }
    QCOMPARE(list->property("contentY").toDouble(), scrolledTo);
    for (const Resets *heard : { &shown, &stored }) {
        QCOMPARE(heard->reset.size(), 0);
        QCOMPARE(heard->layout.size(), 0);
        QCOMPARE(heard->removed.size(), 0);
        QCOMPARE(heard->inserted.size(), 1);
    }
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    QTRY_COMPARE(visibleTiles(view).value(0), QStringLiteral("report.pdf"));
    QCOMPARE(guard.warnings(), QStringList());
}

// Tab goes from the upload button through the kind chips to each file's
// buttons in list order, the list scrolling the focused file into view, so
// files far below the first screen are reached too.
void CloudUiTest::tabReachesEveryFile()
{
    QmlWarningGuard guard;
    auto state = stateWithFiles();
    QList<DemoFile> many;
    for (int i = 0; i < 60; ++i) {
        many.append(serviceFile(
            QString::number(i), QStringLiteral("file-%1").arg(i), QStringLiteral("book"), 5));
    }
    state->files()->showFiles(many);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_file-0")));
    QStringList expected { QStringLiteral("uploadButton") };
    for (const char *kind : { "all", "book", "video", "music", "photo", "archive", "unknown" })
        expected.append(QStringLiteral("filter_") + QLatin1String(kind));
    for (int i = 0; i < many.size(); ++i) {
        expected.append(QStringLiteral("file-%1 downloadButton").arg(i));
        expected.append(QStringLiteral("file-%1 deleteButton").arg(i));
    }

    QStringList reached;
    for (int press = 0; press < expected.size(); ++press) {
        QTest::keyClick(&view, Qt::Key_Tab);
        const QQuickItem *focused = view.activeFocusItem();
        QVERIFY(focused);
        const QQuickItem *tile = focused;
        while (tile && !tile->objectName().startsWith(QLatin1String("fileTile_")))
            tile = tile->parentItem();
        reached.append(tile ? tile->objectName().mid(9) + QLatin1Char(' ') + focused->objectName()
                            : focused->objectName());
    }
    QCOMPARE(reached, expected);
    QCOMPARE(guard.warnings(), QStringList());
}

// The list opens at its top, and the panels above the tiles grow downwards,
// as on a page: what they lay out after the first frame (chips that wrap on a
// phone) or show later (a notice) pushes the tiles down and leaves the count
// line where it was, 8 below the top and inside the panel's 16 of padding.
void CloudUiTest::aGrowingHeaderKeepsTheTopInView()
{
    QmlWarningGuard guard;
    auto state = stateWithFiles();
    QList<DemoFile> files = state->files()->files().items();
    for (int i = 0; i < 8; ++i) // more than a phone's screen holds
        files.append(serviceFile(QStringLiteral("more%1").arg(i),
            QStringLiteral("more-%1.txt").arg(i), QStringLiteral("unknown"), 3));
    state->files()->showFiles(files);
    QQuickView view;
    QVERIFY(show(view, state.get(), QSize(400, 820)));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_novel.epub")));
    QQuickItem *list = find(view, QStringLiteral("cloudList"));
    const auto top = [&](const char *name) {
        QQuickItem *item = find(view, QLatin1String(name));
        return item->mapToItem(list, QPointF()).y();
    };
    QTRY_COMPARE(top("cloudCount"), 8.0 + 16);
    QVERIFY(!find(view, QStringLiteral("cloudNotice"))->isVisible());
    const double tilesAt = top("fileTile_novel.epub");

    runTask(state->files()->uploadLocalFiles({}));
    QTRY_VERIFY(find(view, QStringLiteral("cloudNotice"))->isVisible());
    const double noticeHeight = find(view, QStringLiteral("cloudNotice"))->height();
    QTRY_COMPARE(top("fileTile_novel.epub"), tilesAt + noticeHeight + 12);
    QCOMPARE(top("cloudCount"), 8.0 + 16);
    QCOMPARE(guard.warnings(), QStringList());
}

// With thousands of files the screen makes the tiles its view and the
// view's cache can hold, from the first layout on: a start never makes a tile
// per file, nor a burst of tiles while the page takes its size.
void CloudUiTest::aLongListMakesOnlyTheTilesInSight()
{
    QmlWarningGuard guard;
    auto state = stateWithFiles();
    QList<DemoFile> many;
    for (int i = 0; i < 2000; ++i) {
        many.append(serviceFile(
            QString::number(i), QStringLiteral("file-%1").arg(i), QStringLiteral("book"), 5));
    }
    state->files()->showFiles(many);
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Files/CloudScreen.qml"), QSize(1280, 752));
    QQuickItem *grid = find(view, QStringLiteral("fileGrid"));
    QVERIFY(grid);
    qsizetype most = 0;
    QObject::connect(grid, &QQuickItem::childrenChanged,
        [&] { most = std::max(most, grid->childItems().size()); });
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_file-0")));
    QSignalSpy drawn(&view, &QQuickWindow::frameSwapped);
    view.update();
    QVERIFY(drawn.wait());

    QQuickItem *list = find(view, QStringLiteral("cloudList"));
    const qsizetype bound = cardsInReach(list);
    QVERIFY2(
        most <= bound, qPrintable(QStringLiteral("%1 items, at most %2").arg(most).arg(bound)));
    QVERIFY(tilesInView(list).size() >= 9);
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(CloudUiTest)
#include "tst_cloud_ui.moc"
