// The library and its search as a signed-in user meets them, against a real
// velunt-devserver behind a proxy that records what the client asks: an EPUB
// uploaded through the files joins the library under its own title, progress
// and the offline mark reach the server, removal keeps the cloud file, and the
// search panel asks once per pause in typing and at once on a scope switch.
#include "app/velunt_state.h"
#include "areas/books/book_writer.h"
#include "features/books/book_search.h"
#include "support/counting_proxy.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

std::optional<BookItem> bookTitled(const BooksStore &store, const QString &title)
{
    for (const BookItem &book : store.books().items()) {
        if (book.title == title)
            return book;
    }
    return std::nullopt;
}

QStringList searchRequests(const CountingProxy &proxy)
{
    return proxy.requests().filter(QStringLiteral("/api/books/search"));
}

} // namespace

class BooksFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anUploadedEpubJoinsTheLibraryUnderItsOwnTitle();
    void progressAndTheOfflineMarkReachTheServer();
    void removingABookKeepsItsCloudFile();
    void typingAsksOnceAfterThePauseAndAScopeSwitchAtOnce();
    void cleanupTestCase();

private:
    // The library as the server answers it now.
    BookItem storedBook(const QString &id);

    DevServerProcess m_server;
    std::unique_ptr<CountingProxy> m_proxy;
    std::unique_ptr<VeluntState> m_state;
    QTemporaryDir m_folder;
    BookItem m_book;
};

void BooksFlowTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_proxy = std::make_unique<CountingProxy>(m_server.port());
    m_state = testState(TestPlatform().make(m_proxy->baseUrl()));
    QVERIFY(waitUntil([&] { return !m_state->restoringSession(); }));
    QVERIFY(registerThroughClient(
        *m_state, QStringLiteral("reader@books.test"), QStringLiteral("reader")));
}

void BooksFlowTest::cleanupTestCase()
{
    m_state.reset();
}

BookItem BooksFlowTest::storedBook(const QString &id)
{
    const QList<VeluntBook> books = runTask(m_state->books()->api().bookLibrary());
    for (const VeluntBook &book : books) {
        if (book.id == id)
            return BookItem::fromApi(book);
    }
    return {};
}

void BooksFlowTest::anUploadedEpubJoinsTheLibraryUnderItsOwnTitle()
{
    BooksStore &books = *m_state->books();
    // The file's name says nothing; the package names the book.
    const QString path = writeFile(QDir(m_folder.path()), QStringLiteral("download (3).epub"),
        BookWriter::epub({ QStringLiteral("The Lighthouse Keeper"), QStringLiteral("Mara Wren"),
            QStringLiteral("en"), { QStringLiteral("The lamp was lit at dusk.") } }));
    runTask(m_state->files()->uploadLocalFiles({ path }), 30s);
    runTask(m_state->refreshPrimaryData(true));
    const std::optional<BookItem> book = bookTitled(books, QStringLiteral("The Lighthouse Keeper"));
    QVERIFY(book);
    QCOMPARE(book->author, QStringLiteral("Mara Wren"));
    QCOMPARE(book->progressPercent, 0);
    QVERIFY(!book->assetId.isEmpty());
    m_book = *book;
}

void BooksFlowTest::progressAndTheOfflineMarkReachTheServer()
{
    QVERIFY(m_book.hasId());
    BooksStore &books = *m_state->books();
    runTask(books.updateBookProgress(m_book, 95));
    BookItem stored = storedBook(m_book.id);
    QCOMPARE(stored.progressPercent, 95);
    QCOMPARE(stored.lastPosition, QStringLiteral("progress:95"));
    // The first update carries the reader's settings as they start.
    QCOMPARE(stored.readerSettings,
        (QVariantMap { { QStringLiteral("mode"), QStringLiteral("pages") },
            { QStringLiteral("theme"), QStringLiteral("system") },
            { QStringLiteral("font_family"), QStringLiteral("Comfortaa") },
            { QStringLiteral("font_size"), 18 } }));

    // "Save progress" adds ten, and stays at a hundred once there.
    for (int press = 0; press < 2; ++press) {
        const BookItem shown = *bookTitled(books, m_book.title);
        runTask(books.updateBookProgress(shown, shown.progressPercent + 10));
        QCOMPARE(bookTitled(books, m_book.title)->progressPercent, 100);
        QCOMPARE(storedBook(m_book.id).progressPercent, 100);
    }

    // Twice the offline switch: on at the server, then off again.
    for (const bool expected : { true, false }) {
        runTask(books.toggleBookOffline(*bookTitled(books, m_book.title)));
        QCOMPARE(bookTitled(books, m_book.title)->offlineAvailable, expected);
        QCOMPARE(storedBook(m_book.id).offlineAvailable, expected);
    }
}

void BooksFlowTest::removingABookKeepsItsCloudFile()
{
    QVERIFY(m_book.hasId());
    BooksStore &books = *m_state->books();
    // (The screen asks first; the store's operation is what its yes runs.)
    runTask(books.removeBook(*bookTitled(books, m_book.title)));
    QVERIFY(!bookTitled(books, m_book.title));
    QVERIFY(!storedBook(m_book.id).hasId());
    runTask(m_state->refreshPrimaryData(true));
    QVERIFY(!bookTitled(books, m_book.title));
    bool fileKept = false;
    for (const DemoFile &file : m_state->files()->files().items())
        fileKept = fileKept || file.id == m_book.assetId;
    QVERIFY(fileKept);
}

void BooksFlowTest::typingAsksOnceAfterThePauseAndAScopeSwitchAtOnce()
{
    BookSearch search;
    search.setBooks(m_state->books());
    QVERIFY(waitUntil([&] { return !search.searching(); }));

    // Letters 60 ms apart; a round in which the machine stalled long enough
    // for the pause to pass is typed again, since it shows nothing of the client.
    const QString typed = QStringLiteral("война");
    bool typedInTime = false;
    for (int round = 0; round < 3 && !typedInTime; ++round) {
        QVERIFY(m_proxy->settles(300ms));
        m_proxy->clear();
        QElapsedTimer sinceKey;
        qint64 longestGap = 0;
        for (qsizetype letters = 1; letters <= typed.size(); ++letters) {
            longestGap = std::max(longestGap, letters == 1 ? 0 : sinceKey.elapsed());
            search.setQuery(typed.first(letters));
            sinceKey.start();
            QTest::qWait(60);
        }
        QTest::qWait(90);
        typedInTime = longestGap < 200 && sinceKey.elapsed() < 200;
        if (typedInTime) // still inside the pause after the last key
            QCOMPARE(searchRequests(*m_proxy), QStringList());
    }
    QVERIFY(typedInTime);
    QVERIFY(waitUntil([&] { return !searchRequests(*m_proxy).isEmpty() && !search.searching(); }));
    QVERIFY(m_proxy->settles(400ms));
    QCOMPARE(searchRequests(*m_proxy).size(), 1);
    // The reader's language (this test platform's is Russian) goes along.
    const QString asked = QStringLiteral("q=%1&scope=velunt&language=ru")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(typed)));
    QVERIFY2(searchRequests(*m_proxy).first().contains(asked),
        qPrintable(searchRequests(*m_proxy).first()));

    // The internet scope answers from the server's catalogue, asked at once.
    m_proxy->clear();
    search.chooseScope(true);
    QVERIFY(waitUntil([&] { return !searchRequests(*m_proxy).isEmpty(); }, 100ms));
    QVERIFY(waitUntil([&] { return !search.searching(); }));
    QVERIFY2(
        !search.results().isEmpty(), qPrintable(searchRequests(*m_proxy).join(QLatin1Char(' '))));
    QCOMPARE(search.results().first().title, QStringLiteral("Война и мир"));
    QVERIFY(QStringList({ QStringLiteral("OPEN_LIBRARY"), QStringLiteral("INTERNET_ARCHIVE") })
                .contains(search.results().first().badge));
}

QTEST_MAIN(BooksFlowTest)
#include "tst_books_flow.moc"
