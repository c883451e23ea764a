// The cloud files screen as a user sees it: the count line, the kind filter,
// disabled buttons of sample files, the delete confirmation and a tile whose
// download is under way.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"
#include "velunt_qml_plugins.h"

#include <QCoroSignal>
#include <QMimeData>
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
    QCoro::Task<QStringList> openFiles(QString title) override
    {
        titles.append(title);
        co_await qCoro(&m_close, &QTimer::timeout);
        co_return nextFiles;
    }
    void close()
    {
        m_close.setSingleShot(true);
        m_close.start(0);
    }

private:
    QTimer m_close;
};

DemoFile serviceFile(const QString &id, const QString &name, const QString &type, qint64 size)
{
    VeluntFileAsset asset;
    asset.id = id;
    asset.originalName = name;
    asset.fileType = type;
    asset.sizeBytes = size;
    return DemoFile::fromApi(asset);
}

void click(QQuickView &view, QQuickItem *item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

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
    bool show(QQuickView &view, VeluntState *state)
    {
        showScreen(view, state, QStringLiteral("CloudScreen.qml"), QSize(1100, 900));
        return view.rootObject() && QTest::qWaitForWindowExposed(&view)
            && QTest::qWaitForWindowActive(&view);
    }
    QQuickItem *find(QQuickView &view, const QString &name)
    {
        return findItem(view.contentItem(), name);
    }
    QStringList visibleTiles(QQuickView &view)
    {
        QStringList names;
        for (QQuickItem *tile : find(view, QStringLiteral("fileGrid"))->childItems()) {
            if (tile->isVisible() && tile->objectName().startsWith(QLatin1String("fileTile_")))
                names.append(tile->objectName().mid(9));
        }
        return names;
    }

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
    const auto deleteButton = [&] {
        return findItem(
            find(view, QStringLiteral("fileTile_trip.mp4")), QStringLiteral("deleteButton"));
    };
    // The dialog belongs to its tile.
    const auto dialog = [&]() -> QObject * {
        QQuickItem *tile = find(view, QStringLiteral("fileTile_trip.mp4"));
        return tile ? tile->findChild<QObject *>(QStringLiteral("deleteFileDialog")) : nullptr;
    };

    click(view, deleteButton());
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    QCOMPARE(dialog()->property("title").toString(), QStringLiteral("Delete trip.mp4?"));
    QMetaObject::invokeMethod(dialog(), "reject");
    QTRY_VERIFY(!dialog());
    QCOMPARE(m_server.count(QStringLiteral("/api/cloud/files/f3")), 0);
    QVERIFY(find(view, QStringLiteral("fileTile_trip.mp4")));

    const int deletesBefore = m_server.count(QStringLiteral("/api/cloud/files/f3"));
    click(view, deleteButton());
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    QMetaObject::invokeMethod(dialog(), "accept");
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
    m_platform.dialogs->nextPath = folder.path();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_beach.jpg")));
    QQuickItem *photo = find(view, QStringLiteral("fileTile_beach.jpg"));
    const qsizetype hapticsBefore = m_platform.haptics->played.size();
    click(view, findItem(photo, QStringLiteral("downloadButton")));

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
    QVERIFY(dropped.open(QIODevice::WriteOnly) && dropped.write("dropped") == 7);
    dropped.close();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("fileTile_trip.mp4")));
    QQuickItem *hint = find(view, QStringLiteral("dropHint"));
    QVERIFY(!hint->isVisible());

    QMimeData webOnly;
    webOnly.setUrls({ QUrl(QStringLiteral("https://example.com/a.txt")) });
    const QPoint centre(550, 450);
    QDragEnterEvent refused(centre, Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &refused);
    QVERIFY(!hint->isVisible());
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

QTEST_MAIN(CloudUiTest)
#include "tst_cloud_ui.moc"
