// The books screen as a user sees it: the cards with their author or language,
// position and progress, the buttons' rules, the remove question with its
// texts in both languages, the reader controls' night switch, and the search
// panel's timing, scopes and rows.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>

namespace {

// Goes through fromApi so that the screen gets the book as it would from the service. An empty
// author or position stands for a field that was not filled in.
BookItem serviceBook(const QString &id, const QString &title, const QString &author,
    const QString &language, qint64 progress, const QString &position = {})
{
    VeluntBook book;
    book.id = id;
    book.title = title;
    book.author = author;
    book.language = language;
    book.progressPercent = progress;
    book.lastPosition = position;
    return BookItem::fromApi(book);
}

// Walks the visual tree depth first, a parent before its children, so the results follow the order
// of childItems. It uses childItems because items made by a view's delegates need not be QObject
// children of the item that shows them. A null root gives an empty list.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(itemsNamed(child, name));
    return found;
}

} // namespace

// Qt Test runs all the slots on one object, so the server with its recorded requests, the canned
// search answer and the platform carry over from one test to the next. That is why tests clear the
// requests or count from a starting value.
class BooksUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadVeluntFonts();
        // The style has to be chosen before the first QML that imports Qt Quick Controls is
        // loaded; a later call has no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void theReaderFontsAreEmbedded();
    void cardsShowAuthorOrLanguageAndProgress();
    void sampleBooksHaveTheirButtonsOff();
    void saveProgressSendsTenMoreUpToAHundred();
    void removeAsksFirstInTheUsersLanguage_data();
    void removeAsksFirstInTheUsersLanguage();
    void nightTogglesTheApplicationPalette();
    void typingSearchesAfterTheLastKeyAndAScopeSwitchAtOnce();
    void signedOutInternetSearchShowsTheWebRows();
    void atMostFourResultRowsAreMade();

private:
    // Gives a state at rest: restoring is over, the requests are cleared and the language is
    // English. Signed in, it holds two books chosen for their edges: Dune at 95 percent, where ten
    // more would pass 100, and Anna Karenina with neither author nor position. Signed out, no
    // library is put in and the screen falls back on the samples.
    std::unique_ptr<VeluntState> stateWithLibrary(bool signedIn = true)
    {
        auto state = testState(m_platform.make(m_server.baseUrl()));
        // Waiting first keeps the end of the restore from interfering with the sign-in below, and
        // lets its requests be cleared on the next line.
        waitUntil([&] { return !state->restoringSession(); });
        m_server.requests.clear();
        if (signedIn) {
            runTask(
                state->session()->api().setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
            signInLocally(*state);
            state->books()->showLibrary({
                serviceBook(QStringLiteral("b1"), QStringLiteral("Dune"), QStringLiteral("Herbert"),
                    QStringLiteral("en"), 95, QStringLiteral("progress:95")),
                serviceBook(QStringLiteral("b2"), QStringLiteral("Anna Karenina"), QString(),
                    QStringLiteral("ru"), 30),
            });
        }
        // Fixed here so that the expected texts and the language in the search queries do not
        // depend on the machine's locale.
        state->session()->adoptLanguage(QStringLiteral("en"));
        return state;
    }
    // False when the QML gave no root or the window was not exposed and activated in time.
    // Activation matters for the typing test, as key events go to the focused item of an active
    // window.
    bool show(QQuickView &view, VeluntState *state, QSize size = { 1100, 1400 })
    {
        showScreen(view, state, QStringLiteral("Books/BooksScreen.qml"), size);
        return view.rootObject() && QTest::qWaitForWindowExposed(&view)
            && QTest::qWaitForWindowActive(&view);
    }
    // Starts from the window's content item, not the root object, because popups are placed in an
    // overlay beside the root.
    QQuickItem *find(QQuickView &view, const QString &name)
    {
        return findItem(view.contentItem(), name);
    }
    // Cards repeat the same object names inside, so the search is narrowed to the card with this
    // title first.
    QQuickItem *inCard(QQuickView &view, const QString &title, const char *name)
    {
        return findItem(find(view, QStringLiteral("bookCard_") + title), QLatin1String(name));
    }
    QStringList searchQueries() const
    {
        QStringList queries;
        for (const RecordedRequest &request : m_server.requests) {
            // The recorded path includes the query: "/api/books/search?q=dune&scope=velunt" gives
            // "q=dune&scope=velunt". Queries come out in the order the server received them.
            if (request.path.startsWith(QLatin1String("/api/books/search?")))
                queries.append(request.path.section(QLatin1Char('?'), 1));
        }
        return queries;
    }
    QStringList rowTitles(QQuickView &view)
    {
        QStringList titles;
        for (QQuickItem *title :
            itemsNamed(view.contentItem(), QStringLiteral("bookSearchRowTitle")))
            titles.append(textOf(title));
        return titles;
    }

    // The handler reads this at each request, so a test can change the search answer after the
    // server has started.
    QByteArray m_searchAnswer = "[]";
    CannedServer m_server { [this](const RecordedRequest &request) {
        if (request.path.endsWith(QLatin1String("/progress"))) {
            // Echoes the percentage it was sent, as the service would after saving: 100 in the
            // body comes back as progress_percent 100 and last_position "progress:100". The card's
            // new figure therefore shows what was really sent.
            const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
            return CannedAnswer { 200,
                QStringLiteral(
                    R"({"id":"b1","title":"Dune","author":"Herbert","progress_percent":%1,
                                   "last_position":"progress:%1"})")
                    .arg(sent.value(QStringLiteral("progress_percent")).toInt())
                    .toUtf8(),
                {}, 0 };
        }
        if (request.path.startsWith(QLatin1String("/api/books/search")))
            return CannedAnswer { 200, m_searchAnswer, {}, 0 };
        return CannedAnswer { 200, "{}", {}, 0 };
    } };
    TestPlatform m_platform;
};

void BooksUiTest::theReaderFontsAreEmbedded()
{
    for (const QString &family : { QStringLiteral("Comfortaa"), QStringLiteral("Merriweather") }) {
        QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
        // Bold is asked for separately, since a family with only a regular face would pass the
        // check above.
        QVERIFY(QFontDatabase::styles(family).contains(QStringLiteral("Bold")));
    }
}

void BooksUiTest::cardsShowAuthorOrLanguageAndProgress()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("bookCard_Dune")));
    QCOMPARE(textOf(find(view, QStringLiteral("screenTitle"))), QStringLiteral("Books"));
    QCOMPARE(textOf(inCard(view, QStringLiteral("Dune"), "bookAuthor")), QStringLiteral("Herbert"));
    // With no author the card falls back on the language code in capitals, so "ru" is shown as
    // "RU".
    QCOMPARE(
        textOf(inCard(view, QStringLiteral("Anna Karenina"), "bookAuthor")), QStringLiteral("RU"));
    QCOMPARE(textOf(inCard(view, QStringLiteral("Dune"), "bookPosition")),
        QStringLiteral("progress:95"));
    QVERIFY(inCard(view, QStringLiteral("Dune"), "bookPosition")->isVisible());
    // The position line is present in the card even when empty, so the check is that it is hidden.
    QVERIFY(!inCard(view, QStringLiteral("Anna Karenina"), "bookPosition")->isVisible());
    QCOMPARE(textOf(inCard(view, QStringLiteral("Dune"), "bookPercent")), QStringLiteral("95%"));
    // The bar runs from 0 to 1 while the book counts in percent: 95 becomes 0.95.
    QCOMPARE(inCard(view, QStringLiteral("Dune"), "bookProgressBar")->property("value").toDouble(),
        0.95);
    // The grid's tiles: two columns at most, each at least 340 wide.
    QCOMPARE(find(view, QStringLiteral("booksList"))->property("columns").toInt(), 2);
    QVERIFY(!find(view, QStringLiteral("booksNoticePanel"))->isVisible());
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::sampleBooksHaveTheirButtonsOff()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary(false);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    const QString sample = BookItem::samples().first().title;
    QTRY_VERIFY(find(view, QStringLiteral("bookCard_") + sample));
    for (const char *button : { "saveProgressButton", "offlineButton", "removeButton" })
        QVERIFY2(!inCard(view, sample, button)->isEnabled(), button);
    click(view, inCard(view, sample, "removeButton"));
    // Something that must not appear cannot be polled for; the short wait gives a dialog the
    // chance to open before its absence is checked.
    QTest::qWait(50);
    QVERIFY(!view.rootObject()->findChild<QObject *>(QStringLiteral("removeBookDialog")));
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::saveProgressSendsTenMoreUpToAHundred()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("bookCard_Dune")));
    m_server.requests.clear();
    // The first press takes 95 to 105, capped at 100; the second starts from 100 and is capped
    // again. Both are still sent, so the expected list is 100 twice.
    for (int press = 0; press < 2; ++press) {
        click(view, inCard(view, QStringLiteral("Dune"), "saveProgressButton"));
        QTRY_COMPARE(state->books()->booksNotice(), QStringLiteral("Progress saved"));
        // The next press has to wait for this, because a click on a disabled button would send
        // nothing.
        QTRY_VERIFY(inCard(view, QStringLiteral("Dune"), "saveProgressButton")->isEnabled());
        state->books()->startProgress(BookItem(), 0); // a sample: nothing, not even a notice
    }
    QList<qint64> sent;
    for (const RecordedRequest &request : m_server.requests) {
        if (request.path == QLatin1String("/api/books/b1/progress"))
            sent.append(QJsonDocument::fromJson(request.body)
                            .object()
                            .value(QStringLiteral("progress_percent"))
                            .toInteger());
    }
    QCOMPARE(sent, (QList<qint64> { 100, 100 }));
    QCOMPARE(textOf(inCard(view, QStringLiteral("Dune"), "bookPercent")), QStringLiteral("100%"));
    QCOMPARE(textOf(find(view, QStringLiteral("booksNotice"))), QStringLiteral("Progress saved"));
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::removeAsksFirstInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("explained");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("remove");
    // The book's name is part of the expected title, so a row checks the filling in of the name
    // and its quotation marks as well as the translation.
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Remove Dune?")
                        << QStringLiteral(
                               "The file stays in Files; only the library entry is removed.")
                        << QStringLiteral("Cancel") << QStringLiteral("Remove");
    QTest::newRow("ru") << QStringLiteral("ru") << QStringLiteral("Удалить «Dune»?")
                        << QStringLiteral(
                               "Файл останется в «Файлах»; удаляется только запись в библиотеке.")
                        << QStringLiteral("Отмена") << QStringLiteral("Удалить");
}

void BooksUiTest::removeAsksFirstInTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, explained);
    QFETCH(QString, cancel);
    QFETCH(QString, remove);
    QmlWarningGuard guard;
    auto state = stateWithLibrary();
    // Replaces the English set by stateWithLibrary, before the view is built.
    state->session()->adoptLanguage(language);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("bookCard_Dune")));
    // The platform is shared by the tests, so the haptic is counted from here and not from zero.
    const qsizetype haptics = m_platform.haptics->played.size();
    m_server.requests.clear();
    // Looked up afresh at each call, because the dialog is gone after closing and a kept pointer
    // would dangle. It is sought as a QObject since a Qt Quick popup is not an item.
    const auto dialog = [&] {
        return view.rootObject()->findChild<QObject *>(QStringLiteral("removeBookDialog"));
    };
    click(view, inCard(view, QStringLiteral("Dune"), "removeButton"));
    // The opened property turns true when the opening transition has ended, so later clicks do not
    // aim at buttons still moving.
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    QCOMPARE(m_platform.haptics->played.size(), haptics + 1);
    QCOMPARE(dialog()->property("title").toString(), title);
    QQuickItem *overlay = view.contentItem();
    QCOMPARE(textOf(findItem(overlay, QStringLiteral("removeBookExplained"))), explained);
    QCOMPARE(textOf(findItem(overlay, QStringLiteral("cancelRemoveBook"))), cancel);
    QCOMPARE(textOf(findItem(overlay, QStringLiteral("confirmRemoveBook"))), remove);
    // Cancel keeps the book and sends nothing.
    click(view, findItem(overlay, QStringLiteral("cancelRemoveBook")));
    // The dialog must be gone before the remove button is pressed again; otherwise the next wait
    // could be met by the old one.
    QTRY_VERIFY(!dialog());
    QCOMPARE(m_server.requests.size(), 0);
    click(view, inCard(view, QStringLiteral("Dune"), "removeButton"));
    QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
    click(view, findItem(view.contentItem(), QStringLiteral("confirmRemoveBook")));
    // Once the card has left the list the request has been recorded, and the count can be compared
    // without polling. Exactly one request also shows that the cancelled round added none.
    QTRY_VERIFY(!find(view, QStringLiteral("bookCard_Dune")));
    QCOMPARE(m_server.requests.size(), 1);
    QCOMPARE(m_server.requests.first().method, QByteArray("DELETE"));
    QCOMPARE(m_server.requests.first().path, QStringLiteral("/api/books/b1"));
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::nightTogglesTheApplicationPalette()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary();
    // Starts from a preset picked here, so the test does not rest on the default palette.
    state->appearance()->setPalette(state->appearance()->palettePresets().last());
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("readerNight")));
    click(view, find(view, QStringLiteral("readerNight")));
    QCOMPARE(state->appearance()->palette(), Palette::moon());
    QTRY_VERIFY(find(view, QStringLiteral("readerNight"))->property("selected").toBool());
    click(view, find(view, QStringLiteral("readerNight")));
    // Switching night off is checked against the cloudDay palette by name, not against the one set
    // at the start; the reader's own theme has to follow to light.
    QCOMPARE(state->appearance()->palette(), Palette::cloudDay());
    QCOMPARE(state->books()->readerTheme(), QStringLiteral("light"));
    // A chosen mode chosen again stays chosen.
    click(view, find(view, QStringLiteral("readerPages")));
    QCOMPARE(state->books()->readerMode(), QStringLiteral("pages"));
    click(view, find(view, QStringLiteral("readerScroll")));
    click(view, find(view, QStringLiteral("readerMerriweather")));
    QCOMPARE(state->books()->readerMode(), QStringLiteral("scroll"));
    QCOMPARE(state->books()->readerFontFamily(), QStringLiteral("Merriweather"));
    QCOMPARE(textOf(find(view, QStringLiteral("readerNight"))), QStringLiteral("Night"));
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::typingSearchesAfterTheLastKeyAndAScopeSwitchAtOnce()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    // The panel searches once as it opens, with an empty query.
    QTRY_COMPARE(searchQueries(), QStringList { QStringLiteral("q=&scope=velunt&language=en") });
    QQuickItem *input = find(view, QStringLiteral("bookSearchFieldInput"));
    QVERIFY(input);
    input->forceActiveFocus();
    for (const char key : { 'd', 'u', 'n', 'e' }) {
        QTest::keyClick(&view, key);
        // The 60 ms between keys is shorter than the panel's delay, so each key has to restart the
        // wait instead of letting a search for "d" or "du" go out.
        QTest::qWait(60);
    }
    QElapsedTimer sinceLastKey;
    // The clock starts after the loop's last pause of 60 ms, so 200 ms measured here means at
    // least 260 ms since the final key.
    sinceLastKey.start();
    // One search from opening and one for the whole word: four keys add a single request.
    QTRY_COMPARE(searchQueries().size(), 2);
    QVERIFY(sinceLastKey.elapsed() >= 200);
    QCOMPARE(searchQueries().last(), QStringLiteral("q=dune&scope=velunt&language=en"));
    click(view, find(view, QStringLiteral("bookSearchScope_internet")));
    // The scope switch sends the typed text again with the new scope, as the third and last
    // request.
    QTRY_COMPARE(searchQueries().size(), 3);
    QCOMPARE(searchQueries().last(), QStringLiteral("q=dune&scope=internet&language=en"));
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::signedOutInternetSearchShowsTheWebRows()
{
    QmlWarningGuard guard;
    auto state = stateWithLibrary(false);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QQuickItem *input = find(view, QStringLiteral("bookSearchFieldInput"));
    QVERIFY(input);
    // The own scope lists the sample library at once.
    QStringList samples;
    for (const BookItem &sample : BookItem::samples())
        samples.append(sample.title);
    // Only the first three rows are compared, which must equal the whole sample list in its order;
    // a further row is allowed.
    QTRY_COMPARE(rowTitles(view).mid(0, 3), samples);
    // Sets the text directly, without key events. The scope click that follows starts the search
    // by itself, so the typing delay plays no part.
    input->setProperty("text", QStringLiteral("dune"));
    click(view, find(view, QStringLiteral("bookSearchScope_internet")));
    QTRY_COMPARE(rowTitles(view),
        (QStringList { QStringLiteral("Open Library: dune"),
            QStringLiteral("Internet Archive: dune"),
            QStringLiteral("Publisher metadata: dune") }));
    // Signed out, the web rows are made from the typed text alone, and the server sees no search
    // at all.
    QCOMPARE(searchQueries(), QStringList());
    QCOMPARE(guard.warnings(), QStringList());
}

void BooksUiTest::atMostFourResultRowsAreMade()
{
    QmlWarningGuard guard;
    QJsonArray hits;
    // Seven hits numbered in order, three more than the panel may show, so the titles tell both
    // how many rows were made and which ones.
    for (int n = 1; n <= 7; ++n)
        hits.append(QJsonObject { { QStringLiteral("title"), QString::number(n) },
            { QStringLiteral("source"), QStringLiteral("open_library") },
            { QStringLiteral("likes"), 12 },
            { QStringLiteral("subtitle"), QStringLiteral("1965") } });
    // Must be in place before the screen is shown, because the panel sends its first search on
    // opening.
    m_searchAnswer = QJsonDocument(hits).toJson(QJsonDocument::Compact);
    auto state = stateWithLibrary();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    // The full list is compared, so a fifth row would fail the test as surely as a missing one.
    QTRY_COMPARE(rowTitles(view),
        (QStringList {
            QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") }));
    // The test object outlives this slot, so the answer is put back to the empty list for whatever
    // runs next.
    m_searchAnswer = "[]";
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(BooksUiTest)
#include "tst_books_ui.moc"
