// The library operations and the book search against canned answers: what each
// request carries, what the list and the notice show after it, and how the
// search's timing and generations decide which answer reaches the rows.
#include "app/velunt_state.h"
#include "features/books/book_search.h"
#include "support/canned_server.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

namespace {

// A delay above zero holds the answer back, which lets a test make an earlier request finish after
// a later one.
CannedAnswer json(int status, const QByteArray &body, int delayMs = 0)
{
    return { status, body, { { "content-type", "application/json" } }, delayMs };
}

// Goes through the API record and its conversion, so a test book has the shape of one that came
// from the server. Title and author are derived from the id, and the local search rows below are
// matched against them.
BookItem book(const QString &id, qint64 progress, bool offline = false)
{
    VeluntBook record;
    record.id = id;
    record.title = QStringLiteral("Title ") + id;
    record.author = QStringLiteral("Author ") + id;
    record.progressPercent = progress;
    record.offlineAvailable = offline;
    return BookItem::fromApi(record);
}

// Joins a real state to a local server that records requests and gives prepared answers. The
// server and the answers are declared before the state, so they outlive it. The handler keeps a
// pointer to this object, so a fixture has to stay where it was built.
struct Fixture
{
    CannedServer server;
    // Answers by method and path without the query; a missing one is "[]".
    QMap<QString, CannedAnswer> answers;
    std::function<CannedAnswer(const RecordedRequest &)> searchAnswer;
    TestPlatform platform;
    std::unique_ptr<VeluntState> state;

    explicit Fixture(bool signedIn = true)
    {
        server.handler = [this](const RecordedRequest &request) {
            // The query is cut off so that one entry serves a path whatever its parameters. Keys
            // look like "PATCH /api/books/b1/progress".
            const QString path = request.path.section(QLatin1Char('?'), 0, 0);
            // Searches have a hook of their own because some tests choose the answer by the query,
            // which the table cannot see.
            if (searchAnswer && path == QLatin1String("/api/books/search"))
                return searchAnswer(request);
            // The table is read when a request arrives, so a test can add or replace answers after
            // the fixture is built and even between two calls.
            return answers.value(
                QString::fromLatin1(request.method) + QLatin1Char(' ') + path, json(200, "[]"));
        };
        state = testState(platform.make(server.baseUrl()));
        waitUntil([this] { return !state->restoringSession(); });
        // Without this step the book operations take their signed-out path, which tests reach with
        // Fixture(false).
        if (signedIn) {
            runTask(
                state->session()->api().setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
            signInLocally(*state);
        }
        // The language is fixed because it shows in the search queries as language=en and the
        // expected notices are English.
        state->session()->adoptLanguage(QStringLiteral("en"));
        // Tests address these two by row: index 0 is b1 at 40 percent and index 1 is b2 at 95.
        store().showLibrary({ book(QStringLiteral("b1"), 40), book(QStringLiteral("b2"), 95) });
        // Drops what the start and the sign-in may have sent, so that request counts begin at
        // zero. This has to stay the last step.
        server.requests.clear();
    }

    BooksStore &store() { return *state->books(); }
    // Matches by the start of the path. With a closing slash, "/api/books/" finds requests for
    // single books but not the library list at "/api/books".
    QList<RecordedRequest> requestsTo(const QString &prefix) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests) {
            if (request.path.startsWith(prefix))
                found.append(request);
        }
        return found;
    }
    // Keeps just the part after the question mark, in order of arrival, so one comparison checks
    // the number, the order and the content of the searches.
    QStringList searchQueries() const
    {
        QStringList queries;
        for (const RecordedRequest &request : requestsTo(QStringLiteral("/api/books/search")))
            queries.append(request.path.section(QLatin1Char('?'), 1));
        return queries;
    }
};

QStringList titlesOf(const QList<BookSearchHit> &rows)
{
    QStringList titles;
    for (const BookSearchHit &row : rows)
        titles.append(row.title);
    return titles;
}

// Each hit has a title and a source and nothing else; the other fields fall to the parser's
// defaults.
QByteArray hitsNamed(const QStringList &titles)
{
    QJsonArray hits;
    for (const QString &title : titles)
        hits.append(QJsonObject { { QStringLiteral("title"), title },
            { QStringLiteral("source"), QStringLiteral("library") } });
    return QJsonDocument(hits).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test sets up answers, runs one operation to its end or waits for a search, and then
// compares three things where they matter: the recorded requests, the rows and the notice. The
// search tests depend on real time, so they wait for a condition when something must happen and
// for a fixed span when nothing may happen.
class BookOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progressIsClampedAndCarriesTheReaderSettings_data();
    void progressIsClampedAndCarriesTheReaderSettings();
    void aProgressAnswerForAnotherBookAsksTheLibraryOnce_data();
    void aProgressAnswerForAnotherBookAsksTheLibraryOnce();
    void togglingOfflineTwiceEndsWhereItBegan();
    void removingDropsTheEntryOnlyOnceConfirmed();
    void signedOutOrSampleBooksSendNothing_data();
    void signedOutOrSampleBooksSendNothing();
    void theNightSwitchSetsTheApplicationPalette();
    void searchHitsReadAsRows_data();
    void searchHitsReadAsRows();
    void theSearchQueryIsEncodedAndAlwaysSent_data();
    void theSearchQueryIsEncodedAndAlwaysSent();
    void typingSearchesOnce260MsAfterTheLastKey();
    void aScopeSwitchSearchesAtOnce();
    void anAnswerOvertakenByANewerSearchIsDropped();
    void signedOutOrFailedSearchesShowLocalRows_data();
    void signedOutOrFailedSearchesShowLocalRows();
    void atMostFourRowsAreShown();
};

// The row picks one of the fixture's books. Requests above 100 or below 0 are brought to the
// nearest end, so 95 + 10 = 105 is sent as 100 and -20 as 0.
void BookOperationsTest::progressIsClampedAndCarriesTheReaderSettings_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<qint64>("sent");
    QTest::newRow("95 + 10") << 1 << qint64(105) << qint64(100);
    QTest::newRow("100 again") << 1 << qint64(100) << qint64(100);
    QTest::newRow("below zero") << 0 << qint64(-20) << qint64(0);
    QTest::newRow("within") << 0 << qint64(50) << qint64(50);
}

void BookOperationsTest::progressIsClampedAndCarriesTheReaderSettings()
{
    QFETCH(int, row);
    QFETCH(qint64, asked);
    QFETCH(qint64, sent);
    Fixture fixture;
    const BookItem item = fixture.store().books().at(row);
    const QString id = item.id;
    // The answer has a title that the fixture does not use. Finding "Saved" in the list later
    // proves that the entry was replaced by the answer and not just edited locally.
    fixture.answers.insert(QStringLiteral("PATCH /api/books/") + id + QStringLiteral("/progress"),
        json(200,
            QStringLiteral(R"({"id":"%1","title":"Saved","progress_percent":%2})")
                .arg(id)
                .arg(sent)
                .toUtf8()));
    // The notice shown during the save is overwritten before runTask returns, so it has to be
    // collected at each change signal.
    QStringList notices;
    QObject::connect(&fixture.store(), &VeluntStore::changed, &fixture.store(),
        [&] { notices.append(fixture.store().booksNotice()); });
    runTask(fixture.store().updateBookProgress(item, asked));

    const QList<RecordedRequest> sentRequests = fixture.requestsTo(QStringLiteral("/api/books/"));
    QCOMPARE(sentRequests.size(), 1);
    QCOMPARE(sentRequests.first().method, QByteArray("PATCH"));
    // The position is derived from the clamped number, so 105 gives "progress:100". The body is
    // compared as a whole: a missing field fails, and so does an extra one. The reader settings
    // are the defaults, as the test sets none.
    const QJsonObject expected { { QStringLiteral("progress_percent"), sent },
        { QStringLiteral("last_position"), QStringLiteral("progress:") + QString::number(sent) },
        { QStringLiteral("reader_settings"),
            QJsonObject { { QStringLiteral("mode"), QStringLiteral("pages") },
                { QStringLiteral("theme"), QStringLiteral("system") },
                { QStringLiteral("font_family"), QStringLiteral("Comfortaa") },
                { QStringLiteral("font_size"), 18 } } } };
    QCOMPARE(QJsonDocument::fromJson(sentRequests.first().body).object(), expected);
    QCOMPARE(fixture.store().books().at(row).title, QStringLiteral("Saved"));
    QCOMPARE(fixture.store().books().at(row).progressPercent, sent);
    QVERIFY(notices.contains(QStringLiteral("Saving reading progress")));
    QCOMPARE(fixture.store().booksNotice(), QStringLiteral("Progress saved"));
    QVERIFY(!fixture.store().booksBusy());
}

// Neither answer can be matched to b1: one has another id and the other has none. The entry is
// then taken from a fresh library list or, if the book is not there either, still ends up at the
// position just sent.
void BookOperationsTest::aProgressAnswerForAnotherBookAsksTheLibraryOnce_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("position");
    QTest::newRow("library has it")
        << QByteArray(R"({"id":"other"})")
        << QByteArray(R"([{"id":"b1","title":"From library","last_position":"p:7"}])")
        << QStringLiteral("From library") << QStringLiteral("p:7");
    // The title becomes "Book", not the earlier "Title b1", while the position is the one that was
    // sent: 50 gives "progress:50".
    QTest::newRow("library lacks it") << QByteArray(R"({"ok":true})") << QByteArray("[]")
                                      << QStringLiteral("Book") << QStringLiteral("progress:50");
}

void BookOperationsTest::aProgressAnswerForAnotherBookAsksTheLibraryOnce()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, library);
    QFETCH(QString, title);
    QFETCH(QString, position);
    Fixture fixture;
    fixture.answers.insert(QStringLiteral("PATCH /api/books/b1/progress"), json(200, answer));
    fixture.answers.insert(QStringLiteral("GET /api/books"), json(200, library));
    runTask(fixture.store().updateBookProgress(fixture.store().books().at(0), 50));

    // The library is asked a single time in both rows; a list without the book does not lead to
    // another request.
    QCOMPARE(fixture.server.count(QStringLiteral("/api/books")), 1);
    const BookItem shown = fixture.store().books().at(0);
    // The entry keeps its id even when the answer named another book, so later operations still
    // reach the right one.
    QCOMPARE(shown.id, QStringLiteral("b1"));
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.lastPosition, position);
    QCOMPARE(fixture.store().booksNotice(), QStringLiteral("Progress saved"));
}

void BookOperationsTest::togglingOfflineTwiceEndsWhereItBegan()
{
    Fixture fixture;
    bool serverMark = false;
    // Takes the place of the fixture's handler and answers from what was sent. When the mark is
    // removed the answer is an empty object, so a missing field has to read as false.
    fixture.server.handler = [&serverMark](const RecordedRequest &request) {
        serverMark = QJsonDocument::fromJson(request.body)
                         .object()
                         .value(QStringLiteral("offline_available"))
                         .toBool();
        return json(200, serverMark ? R"({"offline_available":true})" : "{}");
    };
    QStringList notices;
    QObject::connect(&fixture.store(), &VeluntStore::changed, &fixture.store(), [&] {
        // The change signal can come more than once with the same notice. Skipping repeats leaves
        // the sequence of distinct texts, which is compared below.
        if (notices.isEmpty() || notices.last() != fixture.store().booksNotice())
            notices.append(fixture.store().booksNotice());
    });
    runTask(fixture.store().toggleBookOffline(fixture.store().books().at(0)));
    QVERIFY(fixture.store().books().at(0).offlineAvailable);
    // The entry is read from the list again, so this call gets the book with its mark set and asks
    // for the opposite.
    runTask(fixture.store().toggleBookOffline(fixture.store().books().at(0)));
    QVERIFY(!fixture.store().books().at(0).offlineAvailable);
    // Two toggles make two requests. These answers have no id either, yet no library request
    // follows, unlike after a progress update.
    QCOMPARE(fixture.server.requests.size(), 2);
    QCOMPARE(fixture.server.requests.first().path, QStringLiteral("/api/books/b1/offline"));
    QCOMPARE(notices,
        (QStringList { QStringLiteral("Marking as offline-ready"),
            QStringLiteral("Book marked offline"), QStringLiteral("Removing offline mark"),
            QStringLiteral("Offline mark removed") }));
}

// The entry leaves the list after the server has agreed and not before, so a refusal needs no
// restoring.
void BookOperationsTest::removingDropsTheEntryOnlyOnceConfirmed()
{
    Fixture fixture;
    fixture.answers.insert(
        QStringLiteral("DELETE /api/books/b2"), json(500, R"({"error":"disk"})"));
    runTask(fixture.store().removeBook(fixture.store().books().at(1)));
    QCOMPARE(fixture.store().books().size(), 2);
    // The body has an "error" but no detail to show, so the notice falls back to the status
    // number.
    QCOMPARE(fixture.store().booksNotice(), QStringLiteral("Request failed with status 500."));

    // Inserting under the same key replaces the refusal, and the same removal now succeeds.
    fixture.answers.insert(QStringLiteral("DELETE /api/books/b2"), json(200, "{}"));
    runTask(fixture.store().removeBook(fixture.store().books().at(1)));
    QCOMPARE(fixture.store().books().size(), 1);
    QCOMPARE(fixture.store().books().at(0).id, QStringLiteral("b1"));
    QCOMPARE(fixture.store().booksNotice(), QStringLiteral("Removed from library"));
    QCOMPARE(fixture.server.requests.last().method, QByteArray("DELETE"));
}

// The number selects the operation in the test below: 0 for progress, 1 for the offline mark, 2
// for removal.
void BookOperationsTest::signedOutOrSampleBooksSendNothing_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("signedOutNotice");
    QTest::newRow("progress") << 0 << QStringLiteral("Sign in to sync reading progress");
    QTest::newRow("offline") << 1 << QStringLiteral("Sign in to manage offline books");
    QTest::newRow("remove") << 2 << QStringLiteral("Sign in to manage library");
}

void BookOperationsTest::signedOutOrSampleBooksSendNothing()
{
    QFETCH(int, operation);
    QFETCH(QString, signedOutNotice);
    const auto run = [operation](BooksStore &store, const BookItem &item) {
        if (operation == 0)
            runTask(store.updateBookProgress(item, 10));
        else if (operation == 1)
            runTask(store.toggleBookOffline(item));
        else
            runTask(store.removeBook(item));
    };
    Fixture signedIn;
    // A sample book is passed over without a word even when signed in: the notice stays empty.
    // When signed out, an ordinary book gives a notice that asks the user to sign in.
    run(signedIn.store(), BookItem::samples().first());
    QCOMPARE(signedIn.store().booksNotice(), QString());

    Fixture signedOut(false);
    run(signedOut.store(), signedOut.store().books().at(0));
    QCOMPARE(signedOut.store().booksNotice(), signedOutNotice);
    QVERIFY(!signedOut.store().booksBusy());
    // Counts cannot be negative, so a sum of zero shows that neither server was asked.
    QCOMPARE(signedIn.server.requests.size() + signedOut.server.requests.size(), 0);
}

// The reader's theme reaches beyond the reader: "night" and "light" each set a fixed palette for
// the whole application, while "system" leaves the current one in place.
void BookOperationsTest::theNightSwitchSetsTheApplicationPalette()
{
    Fixture fixture;
    AppearanceStore &appearance = *fixture.state->appearance();
    const QList<Palette> presets = appearance.palettePresets();
    appearance.setPalette(presets.last());
    fixture.store().setReaderTheme(QStringLiteral("night"));
    QCOMPARE(appearance.palette(), Palette::moon());
    fixture.store().setReaderTheme(QStringLiteral("light"));
    QCOMPARE(appearance.palette(), Palette::cloudDay());
    // Starts from the dark palette so that "system" would be seen to fail if it switched back to
    // the day palette.
    appearance.setPalette(Palette::moon());
    fixture.store().setReaderTheme(QStringLiteral("system"));
    QCOMPARE(appearance.palette(), Palette::moon());
    fixture.store().setReaderMode(QStringLiteral("scroll"));
    fixture.store().setReaderFont(QStringLiteral("Merriweather"));
    // The settings are those a progress update sends. Mode, theme and font follow the setters, and
    // the size keeps its default of 18.
    const QVariantMap expected { { QStringLiteral("mode"), QStringLiteral("scroll") },
        { QStringLiteral("theme"), QStringLiteral("system") },
        { QStringLiteral("font_family"), QStringLiteral("Merriweather") },
        { QStringLiteral("font_size"), 18 } };
    QCOMPARE(fixture.store().currentReaderSettings(), expected);
}

// A subtitle is followed by one more fact, joined with a dash. Progress comes before likes, and
// the language is used when there is neither. The badge is the source in capitals.
void BookOperationsTest::searchHitsReadAsRows_data()
{
    QTest::addColumn<QByteArray>("hit");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("icon");
    QTest::newRow("likes after subtitle")
        << QByteArray(R"({"source":"open_library","likes":12,"subtitle":"1965"})")
        << QStringLiteral("1965 - 12 likes") << QStringLiteral("OPEN_LIBRARY")
        << QStringLiteral("public");
    // Progress is cut to a whole number, 40.9 to 40, and hides the likes.
    QTest::newRow("progress before likes")
        << QByteArray(R"({"source":"library","progress_percent":40.9,"likes":3})")
        << QStringLiteral("40% read") << QStringLiteral("LIBRARY")
        << QStringLiteral("auto_stories");
    QTest::newRow("language when neither")
        << QByteArray(R"({"source":"internet_archive","language":"ru","id":null})")
        << QStringLiteral("RU") << QStringLiteral("INTERNET_ARCHIVE")
        << QStringLiteral("inventory_2");
    // Null likes count as absent, so the row falls through to the language, whose default shows as
    // UND.
    QTest::newRow("defaults") << QByteArray(R"({"id":"x","likes":null})") << QStringLiteral("UND")
                              << QStringLiteral("VELUNT") << QStringLiteral("menu_book");
    // Zero likes are a real value and are shown, unlike null.
    QTest::newRow("exchange") << QByteArray(R"({"source":"exchange","likes":0})")
                              << QStringLiteral("0 likes") << QStringLiteral("EXCHANGE")
                              << QStringLiteral("cloud_download");
}

void BookOperationsTest::searchHitsReadAsRows()
{
    QFETCH(QByteArray, hit);
    QFETCH(QString, subtitle);
    QFETCH(QString, badge);
    QFETCH(QString, icon);
    const BookSearchHit row = BookSearchHit::fromApi(
        VeluntBookSearchHit::fromJson(QJsonDocument::fromJson(hit).object()));
    QCOMPARE(row.subtitle, subtitle);
    QCOMPARE(row.badge, badge);
    QCOMPARE(row.icon, icon);
    // An id of the wrong type is refused with an exception, although a null id passed in the
    // table.
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError,
        VeluntBookSearchHit::fromJson(QJsonObject { { QStringLiteral("id"), 7 } }));
}

void BookOperationsTest::theSearchQueryIsEncodedAndAlwaysSent_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("path");
    QTest::newRow("blank as plus")
        << QStringLiteral("en") << QStringLiteral("war and peace")
        << QStringLiteral("/books/search?q=war+and+peace&scope=velunt&language=en");
    // An empty language drops its parameter, but an empty query still sends "q=".
    QTest::newRow("empty query, no language")
        << QString() << QString() << QStringLiteral("/books/search?q=&scope=velunt");
    // A blank travels as a plus, so a plus that was typed has to become %2B or it would be read
    // back as a blank.
    QTest::newRow("reserved characters")
        << QStringLiteral("ru") << QStringLiteral("a&b=c+d?")
        << QStringLiteral("/books/search?q=a%26b%3Dc%2Bd%3F&scope=velunt&language=ru");
}

void BookOperationsTest::theSearchQueryIsEncodedAndAlwaysSent()
{
    QFETCH(QString, language);
    QFETCH(QString, query);
    QFETCH(QString, path);
    QCOMPARE(BookApi::searchPath(language, query, QStringLiteral("velunt")), path);
}

void BookOperationsTest::typingSearchesOnce260MsAfterTheLastKey()
{
    Fixture fixture;
    BookSearch search;
    search.setBooks(&fixture.store());
    // Attaching the store starts a search at once. It has to end and be cleared away, or it would
    // be counted as one caused by typing.
    waitUntil([&] { return !search.searching(); });
    fixture.server.requests.clear();
    QElapsedTimer sinceLastKey;
    for (const QString &typed : { QStringLiteral("d"), QStringLiteral("du"), QStringLiteral("dun"),
             QStringLiteral("dune") }) {
        // The clock restarts just before each key, so after the loop it measures from the last
        // one. The keys are 100 ms apart, less than the debounce time, so each puts the search off
        // again.
        sinceLastKey.start();
        search.setQuery(typed);
        QTest::qWait(100);
    }
    QVERIFY(waitUntil([&] { return fixture.searchQueries().size() == 1; }));
    const qint64 waited = sinceLastKey.elapsed();
    // Checks the lower bound alone, since a slow machine can only make the wait longer.
    QVERIFY2(waited >= BookSearch::debounceMs, qPrintable(QString::number(waited)));
    // One more full debounce period passes, so that a second search left over from an earlier key
    // would show up.
    QTest::qWait(BookSearch::debounceMs + 100);
    QCOMPARE(
        fixture.searchQueries(), QStringList { QStringLiteral("q=dune&scope=velunt&language=en") });
}

void BookOperationsTest::aScopeSwitchSearchesAtOnce()
{
    Fixture fixture;
    BookSearch search;
    search.setBooks(&fixture.store());
    // The panel's first search: an empty query at once.
    QVERIFY(waitUntil([&] { return fixture.searchQueries().size() == 1; }));
    QCOMPARE(fixture.searchQueries().first(), QStringLiteral("q=&scope=velunt&language=en"));
    search.setQuery(QStringLiteral("dune"));
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    // The argument true selects the internet scope. The switch takes along the text typed just
    // before, whose own search is still waiting.
    search.chooseScope(true);
    QVERIFY(waitUntil([&] { return fixture.searchQueries().size() == 2; }));
    // An elapsed time below the debounce period shows that the search did not wait for it.
    QVERIFY(sinceSwitch.elapsed() < BookSearch::debounceMs);
    // The typing's pending search was cancelled by the switch.
    QTest::qWait(BookSearch::debounceMs + 100);
    QCOMPARE(fixture.searchQueries(),
        (QStringList { QStringLiteral("q=&scope=velunt&language=en"),
            QStringLiteral("q=dune&scope=internet&language=en") }));
}

void BookOperationsTest::anAnswerOvertakenByANewerSearchIsDropped()
{
    Fixture fixture;
    fixture.searchAnswer = [](const RecordedRequest &request) {
        // One hit named after the query; "slow" answers late.
        const QString query = QUrlQuery(request.path.section(QLatin1Char('?'), 1))
                                  .queryItemValue(QStringLiteral("q"));
        return json(200, hitsNamed({ query }), query == QLatin1String("slow") ? 600 : 0);
    };
    BookSearch search;
    search.setBooks(&fixture.store());
    QVERIFY(waitUntil([&] { return !search.searching(); }));
    search.setQuery(QStringLiteral("slow"));
    search.scheduleSearch(true);
    // The first request is the empty query sent on attaching. Waiting for the second makes sure
    // that "slow" has reached the server; otherwise the next search could replace it before it was
    // sent.
    QVERIFY(waitUntil([&] { return fixture.searchQueries().size() == 2; }));
    search.setQuery(QStringLiteral("fast"));
    search.scheduleSearch(true);
    QVERIFY(waitUntil(
        [&] { return titlesOf(search.results()) == QStringList { QStringLiteral("fast") }; }));
    // The indicator follows the newest search, so an older request still under way does not keep
    // it on.
    QVERIFY(!search.searching());
    // The slow answer arrives later and changes nothing.
    QTest::qWait(800);
    // The 800 ms just waited outlast the 600 ms delay of "slow", so its answer has arrived by now
    // and was not shown.
    QCOMPARE(titlesOf(search.results()), QStringList { QStringLiteral("fast") });
}

// Local rows appear both without a session and after a refused request. The internet scope makes
// up three rows from the trimmed query, so " Dune " gives "Open Library: Dune", or from a stock
// phrase when the query is empty. The own scope looks through the library and the Exchange posts.
void BookOperationsTest::signedOutOrFailedSearchesShowLocalRows_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("subtitles");
    const QStringList webSubtitles { QStringLiteral("Adapter-ready online search result"),
        QStringLiteral("Public-domain and user-published catalog connector"),
        QStringLiteral("Future provider slot for licensed book stores") };
    QTest::newRow("signed out, internet") << false << true << QStringLiteral(" Dune ")
                                          << QStringList { QStringLiteral("Open Library: Dune"),
                                                 QStringLiteral("Internet Archive: Dune"),
                                                 QStringLiteral("Publisher metadata: Dune") }
                                          << webSubtitles;
    QTest::newRow("failed, internet, empty")
        << true << true << QString()
        << QStringList { QStringLiteral("Open Library: Velunt books"),
               QStringLiteral("Internet Archive: Velunt books"),
               QStringLiteral("Publisher metadata: Velunt books") }
        << webSubtitles;
    // The match ignores case and covers the author, so "AUTHOR B2" finds b2.
    QTest::newRow("failed, own scope, by author")
        << true << false << QStringLiteral("AUTHOR B2")
        << QStringList { QStringLiteral("Title b2") }
        << QStringList { QStringLiteral("Author b2 • 95% read") };
    // Without an author the subtitle starts with the progress, and the separating dot is left out
    // too.
    QTest::newRow("failed, own scope, a book without author")
        << true << false << QStringLiteral("title b3") << QStringList { QStringLiteral("Title b3") }
        << QStringList { QStringLiteral("0% read") };
    QTest::newRow("signed out, own scope, by tag")
        << false << false << QStringLiteral("novel") << QStringList { QStringLiteral("Dune") }
        << QStringList { QStringLiteral("12 likes • published in Exchange") };
}

void BookOperationsTest::signedOutOrFailedSearchesShowLocalRows()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, internet);
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, subtitles);
    Fixture fixture(signedIn);
    // Signed-in rows reach this refusal; signed-out ones get to the same local rows without
    // sending anything.
    fixture.searchAnswer = [](const RecordedRequest &) { return json(503, R"({"error":"down"})"); };
    VeluntExchangePost dune;
    dune.id = QStringLiteral("e1");
    dune.title = QStringLiteral("Dune");
    dune.fileType = QStringLiteral("book");
    dune.tags = QStringList { QStringLiteral("Novel") };
    dune.likes = 12;
    // Shares the title, tags and likes of the book post and differs in id and file type. As one
    // row is expected for "novel", this post must be filtered out by its type.
    VeluntExchangePost photo = dune;
    photo.id = QStringLiteral("e2");
    photo.fileType = QStringLiteral("image");
    fixture.state->exchange()->showFeed(
        { ExchangeItem::fromApi(dune), ExchangeItem::fromApi(photo) });
    BookItem anonymous = book(QStringLiteral("b3"), 0);
    // The author is emptied after the conversion, because the helper gives each book one.
    anonymous.author.clear();
    fixture.store().showLibrary(
        { book(QStringLiteral("b1"), 40), book(QStringLiteral("b2"), 95), anonymous });
    BookSearch search;
    search.setBooks(&fixture.store());
    search.setQuery(query);
    search.chooseScope(internet);
    // Waits for the titles as well as for the end of the search, because the first search, with an
    // empty query, can finish earlier with other rows.
    QVERIFY(waitUntil([&] { return !search.searching() && titlesOf(search.results()) == titles; }));
    QStringList shownSubtitles;
    for (const BookSearchHit &row : search.results())
        shownSubtitles.append(row.subtitle);
    QCOMPARE(shownSubtitles, subtitles);
    // Signed in there are two requests: the one made on attaching the store and the one for the
    // row's query.
    QCOMPARE(fixture.server.requests.size(), signedIn ? 2 : 0);
}

// The limit applies to what is shown, not to what is kept: all seven hits stay in the results.
void BookOperationsTest::atMostFourRowsAreShown()
{
    Fixture fixture;
    const QStringList seven = QStringLiteral("1 2 3 4 5 6 7").split(QLatin1Char(' '));
    fixture.searchAnswer
        = [&seven](const RecordedRequest &) { return json(200, hitsNamed(seven)); };
    BookSearch search;
    search.setBooks(&fixture.store());
    QVERIFY(waitUntil([&] { return search.results().size() == 7; }));
    QCOMPARE(search.shownResults().size(), 4);
    // The fourth row is the fourth hit, so the cut takes the front of the list in the server's
    // order.
    QCOMPARE(search.shownResults().at(3).value<BookSearchHit>().title, QStringLiteral("4"));
}

QTEST_MAIN(BookOperationsTest)
#include "tst_book_operations.moc"
