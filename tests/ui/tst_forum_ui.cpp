// The forum panel and its sheets as a user meets them, over canned answers
// whose arrival times are noted: the first six topics and the chips, a search
// typed into that goes out once after the typing stops, a chip that does not
// cancel it, header buttons off while the forum is busy but card buttons on,
// the create sheet's sections and what it sends, and the topic sheet's
// replies and reply button. Also the head-of-list model the cards are made
// from, and the panel's rules.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "features/forum/views/forum_view_rules.h"
#include "features/forum/views/leading_rows_model.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickStyle>
#include <QtTest>

namespace {

// A small host for the panel. The width follows the window but no height is given, so the panel
// keeps the height its own content asks for. The required appState has to be supplied when the
// root is created.
const QByteArray panelScene = R"(
import QtQuick
import Velunt.Core
import Velunt.Forum

Item {
    id: root

    required property VeluntState appState

    ForumPanel {
        objectName: "panel"
        width: root.width
        appState: root.appState
    }
}
)";

// Without a title the topic is named after its id: t1 becomes Topic t1. Each topic has the same
// four tags.
ForumTopicItem topic(const QString &id, const QString &title = {})
{
    ForumTopicItem item;
    item.id = id;
    item.title = title.isEmpty() ? QStringLiteral("Topic ") + id : title;
    item.body = QStringLiteral("About ") + id;
    item.tags = { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
        QStringLiteral("four") };
    return item;
}

// Ids start at 1, so topics(9) makes t1 to t9 and t7 is the first one beyond a head of six.
QList<ForumTopicItem> topics(int count)
{
    QList<ForumTopicItem> made;
    for (int i = 1; i <= count; ++i)
        made.append(topic(QStringLiteral("t%1").arg(i)));
    return made;
}

// The title is a map from language to text, here with English only. Asking for another language so
// exercises the fallback.
ForumCategoryItem category(const QString &id, const QString &en, qint64 count)
{
    ForumCategoryItem item;
    item.id = id;
    item.title = { { QStringLiteral("en"), en } };
    item.topicCount = count;
    return item;
}

// Finds the role by its name, so the same helper reads a model without knowing its role numbers.
// The ids come back in row order, which makes a wrong order show up as well as a wrong set.
QStringList idsOf(const QAbstractItemModel &model)
{
    QStringList ids;
    const int role = model.roleNames().key("id");
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row, 0), role).toString());
    return ids;
}

// Types text into the window's focus item, a key every delayMs.
void type(QQuickView &view, const char *text, int delayMs = -1)
{
    // Stops at the closing zero of the text. Each character is one key click, so the text should
    // be plain ASCII. The default of -1 leaves the pause to QtTest.
    for (const char *key = text; *key; ++key)
        QTest::keyClick(&view, *key, Qt::NoModifier, delayMs);
}

// A request as it arrived, with the time since the test's clock started.
struct Arrival
{
    QByteArray method;
    // Keeps the query, for example /api/forum/topics?q=two+w, because the search tests compare it.
    QString path;
    QByteArray body;
    qint64 atMs;
};

// Holds a running panel together with a server whose answers can be set for each test and whose
// requests are noted. Every test that shows the panel makes its own, so arrivals start empty and
// can be counted from zero.
struct ForumScene
{
    explicit ForumScene(QSize size = { 1100, 1300 })
        : scene(panelScene, {}, size)
    {
        // Started before the handler is installed, since the handler reads it for each request and
        // an unstarted timer has no meaningful elapsed time.
        clock.start();
        scene.server.handler = [this](const RecordedRequest &request) {
            // Noted before the answer is looked up, so a request counts from its arrival even when
            // its answer is held back.
            arrivals.append({ request.method, request.path, request.body, clock.elapsed() });
            // The query is cut off for the lookup: GET /api/forum/topics?q=abc is answered by the
            // entry GET /api/forum/topics. One entry so serves each search and category, while
            // arrivals keeps the full path.
            const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ')
                + request.path.section(QLatin1Char('?'), 0, 0);
            // The map is read at every request, so a test may add answers after the scene is up. A
            // path without an entry gets an empty list.
            return answers.value(key, CannedAnswer { 200, "[]", {}, 0 });
        };
        waitUntil([this] { return !scene.state->restoringSession(); });
        // Both the user and the session are set to English, as the tests compare English texts.
        // Only the test of nine topics switches to Russian, to see the panel follow.
        VeluntUser user = annUser();
        user.language = QStringLiteral("en");
        signInLocally(*scene.state, user);
        scene.state->session()->adoptLanguage(QStringLiteral("en"));
        scene.state->session()->notifyListeners();
        // Asks for activation but doesn't wait for it. Tests that type keys wait for the active
        // window themselves.
        scene.view.requestActivate();
    }

    ForumStore &forum() const { return *scene.state->forum(); }
    QQuickItem *find(const QString &name) const { return findItem(scene.view.contentItem(), name); }
    // A missing item gives an invalid QVariant, which reads as false or 0. The tests can therefore
    // poll a property before its item exists.
    QVariant property(const QString &name, const char *property) const
    {
        QQuickItem *item = find(name);
        return item ? item->property(property) : QVariant();
    }
    // False both for an item that isn't there and for one that is hidden, also when only a parent
    // is hidden. A test that must tell the two apart uses find.
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Until the window has drawn twice: positioners have placed their items
    // and sheets that were opening are in place.
    void settle()
    {
        // update asks for each frame, because a scene at rest draws none and the wait would run
        // out. The second half of the check accepts a frame that was already counted when the wait
        // ended. A failed check leaves only this helper, though QtTest still marks the test as
        // failed.
        QSignalSpy frames(&scene.view, &QQuickWindow::frameSwapped);
        for (int frame = 0; frame < 2; ++frame) {
            scene.view.update();
            QVERIFY(frames.wait(2000) || frames.size() > frame);
        }
    }
    // A sheet is in place once it lies inside the window and stays there.
    bool sheetRaised(const QString &name)
    {
        QQuickItem *sheet = find(name);
        if (!sheet || !sheet->isVisible())
            return false;
        // Compares the lower edge in window coordinates, with half a pixel for rounding. In a
        // window 1300 high, a sheet of 600 at y 900 ends at 1500 and is still on its way; at y 700
        // it ends at 1300 and is in place.
        const QRectF place = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        return place.bottom() <= scene.view.height() + 0.5;
    }
    void click(const QString &name)
    {
        // Clicks the window at the item's centre, so whatever lies on top there gets the click, as
        // for a user. An item still moving may be missed, which is why tests call settle or
        // sheetRaised first. A missing item fails here before it is used.
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, centre.toPoint());
    }
    // Matches the start of the path, so /api/forum/topics also finds /api/forum/topics?q=abc and
    // /api/forum/topics/t1/posts. The result keeps the order of arrival, on which the uses of
    // first and last rely.
    QList<Arrival> arrived(const QByteArray &method, const QString &pathStart) const
    {
        QList<Arrival> matching;
        for (const Arrival &arrival : arrivals) {
            if (arrival.method == method && arrival.path.startsWith(pathStart))
                matching.append(arrival);
        }
        return matching;
    }
    // Counts children by name, as the container may hold items that are not cards.
    int cardCount() const
    {
        int count = 0;
        for (QQuickItem *card : find(QStringLiteral("forumTopicCards"))->childItems())
            count += card->objectName().startsWith(QLatin1String("forumTopic_")) ? 1 : 0;
        return count;
    }

    QmlScene scene;
    QElapsedTimer clock;
    QList<Arrival> arrivals;
    // Keyed by method and path without the query, such as GET /api/forum/categories.
    QMap<QString, CannedAnswer> answers;
};

} // namespace

class ForumUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadVeluntFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void theHeadFollowsTheListsEdits_data();
    void theHeadFollowsTheListsEdits();
    void sectionsAndChipLabels();
    void nineTopicsShowSixCardsAndAllNine();
    void typingRefreshesOnceAfterTheLastKey();
    void aChipDoesNotCancelAPendingSearch();
    void whileBusyOnlyTheHeaderButtonsAreOff();
    void theCreateSheetOffersGeneralAndSendsWhatWasTyped();
    void theTopicSheetListsRepliesOrSaysThereAreNone();
    void aBlankReplySendsNothing();
};

// Each row gives a list before and after one edit; the head is the first six of each. The rows
// cover edits inside the head, below it and across its edge, where a row entering or leaving the
// six has to be reported although the source only moved it along.
void ForumUiTest::theHeadFollowsTheListsEdits_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Skips empty parts, so an empty text would give an empty list and not a list with one empty
    // id.
    const auto ids = [](const char *text) {
        return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    QTest::newRow("empty to three") << QStringList() << ids("a,b,c");
    QTest::newRow("one new at the top of eight")
        << ids("a,b,c,d,e,f,g,h") << ids("n,a,b,c,d,e,f,g,h");
    // More new rows than the head can hold: it goes from a to f straight to n1 to n6, and n7 to
    // n10 never belong to it.
    QTest::newRow("ten new at the top")
        << ids("a,b,c,d,e,f,g") << ids("n1,n2,n3,n4,n5,n6,n7,n8,n9,n10,a,b,c,d,e,f,g");
    QTest::newRow("two new inside the head") << ids("a,b,c,d,e,f,g") << ids("a,n1,n2,b,c,d,e,f,g");
    // Three of the first six go, so g and h move up from below, yet only five rows are left: the
    // head shrinks from 6 to 5.
    QTest::newRow("removed from the head") << ids("a,b,c,d,e,f,g,h") << ids("a,c,e,g,h");
    // Loses only g and h, so the head and its count stay as they were.
    QTest::newRow("removed below the head") << ids("a,b,c,d,e,f,g,h") << ids("a,b,c,d,e,f");
    QTest::newRow("a short list shrinks") << ids("a,b,c") << ids("b");
    QTest::newRow("all gone") << ids("a,b,c,d,e,f,g") << QStringList();
    // All seven are turned round: g comes into the head from below and a drops out of it, while
    // the others change places.
    QTest::newRow("reordered") << ids("a,b,c,d,e,f,g") << ids("g,f,e,d,c,b,a");
}

void ForumUiTest::theHeadFollowsTheListsEdits()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const auto items = [](const QStringList &ids) {
        QList<ForumTopicItem> made;
        for (const QString &id : ids)
            made.append(topic(id));
        return made;
    };
    RecordListModel<ForumTopicItem> source;
    source.replaceAll(items(before));
    LeadingRowsModel head;
    head.setSourceModel(&source);
    // Checks the model's own signals and indexes against the rules for item models at each change,
    // and reports a breach as a test failure. It is attached before assign, so the edit under test
    // runs under its watch.
    QAbstractItemModelTester tester(&head, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(idsOf(head), before.mid(0, 6));
    QSignalSpy resets(&head, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&head, &LeadingRowsModel::countChanged);
    // The function gives each item's key. By matching ids, assign can edit the rows in place,
    // where the replaceAll above simply loads a list; the head must then follow without a reset.
    source.assign(items(after), [](const ForumTopicItem &item) { return item.id; });
    QCOMPARE(idsOf(head), after.mid(0, 6));
    QCOMPARE(head.property("count").toInt(), int(after.mid(0, 6).size()));
    QCOMPARE(resets.size(), 0);
    // countChanged is required only when the head's length differs. Going from eight items to nine
    // leaves it at six, so no signal is demanded there.
    if (before.mid(0, 6).size() != after.mid(0, 6).size())
        QVERIFY(!counts.isEmpty());

    // A change of a row in the head reaches it; one below does not.
    QSignalSpy changes(&head, &QAbstractItemModel::dataChanged);
    // Row 6 is the first below the head, so changing it must stay unheard. The change of row 0
    // that follows must be reported exactly once.
    if (source.size() > 6) {
        source.update(6, [](ForumTopicItem &item) { item.title = QStringLiteral("changed"); });
        QCOMPARE(changes.size(), 0);
    }
    if (!source.isEmpty()) {
        source.update(0, [](ForumTopicItem &item) { item.title = QStringLiteral("changed"); });
        QCOMPARE(changes.size(), 1);
    }
}

// Checks the rules as plain functions, without a window. A label is sought in the user's language,
// then in English, and last the id is taken.
void ForumUiTest::sectionsAndChipLabels()
{
    RecordListModel<ForumCategoryItem> none;
    // With no categories loaded there is still one section to choose, General, so a topic can be
    // created before the server has named any.
    const QVariantList general = ForumViewRules::sectionChoices(&none, QStringLiteral("en"));
    QCOMPARE(general,
        (QVariantList { QVariantMap { { QStringLiteral("id"), QStringLiteral("general") },
            { QStringLiteral("label"), QStringLiteral("General") } } }));
    QCOMPARE(ForumViewRules::sectionChoices(&none, QStringLiteral("ru"))
                 .first()
                 .toMap()
                 .value(QStringLiteral("label")),
        QVariant(QStringLiteral("Общее")));

    RecordListModel<ForumCategoryItem> some;
    ForumCategoryItem russianOnly;
    russianOnly.id = QStringLiteral("books");
    russianOnly.title = { { QStringLiteral("ru"), QStringLiteral("Книги") } };
    some.replaceAll({ category(QStringLiteral("help"), QStringLiteral("Help"), 3), russianOnly });
    // Neither category has a German title. The first falls back to its English one, Help; the
    // second has only a Russian one, which is passed over for its id, books.
    const QVariantList choices = ForumViewRules::sectionChoices(&some, QStringLiteral("de"));
    QCOMPARE(
        choices.at(0).toMap().value(QStringLiteral("label")), QVariant(QStringLiteral("Help")));
    QCOMPARE(
        choices.at(1).toMap().value(QStringLiteral("label")), QVariant(QStringLiteral("books")));
    QCOMPARE(
        ForumViewRules::initialSection(QStringLiteral("books"), choices), QStringLiteral("books"));
    // "all" starts at General, which is not offered here: the first section is taken.
    QCOMPARE(
        ForumViewRules::initialSection(QStringLiteral("all"), choices), QStringLiteral("help"));
    QCOMPARE(
        ForumViewRules::initialSection(QStringLiteral("all"), general), QStringLiteral("general"));

    // The label is the name, a space and the number of topics. The count was never set on this
    // category, so it shows 0.
    QCOMPARE(
        ForumViewRules::chipLabel(russianOnly, QStringLiteral("de")), QStringLiteral("books 0"));
    QCOMPARE(ForumViewRules::allChipLabel(QStringLiteral("ru"), 9), QStringLiteral("Все 9"));
    QCOMPARE(ForumViewRules::allChipLabel(QStringLiteral("de"), 0), QStringLiteral("All 0"));
}

// Fills the store directly with nine topics and two categories. The category counts, 3 and 6, add
// up to the same nine as the topics.
void ForumUiTest::nineTopicsShowSixCardsAndAllNine()
{
    QmlWarningGuard guard;
    ForumScene scene;
    scene.forum().showForum({ category(QStringLiteral("help"), QStringLiteral("Help"), 3),
                                category(QStringLiteral("books"), QStringLiteral("Books"), 6) },
        topics(9));
    QTRY_COMPARE(scene.cardCount(), 6);
    QVERIFY(scene.shown(QStringLiteral("forumTopic_t6")));
    // The seventh card must not exist at all; a hidden one would fail here.
    QVERIFY(!scene.find(QStringLiteral("forumTopic_t7")));
    QTRY_COMPARE(textOf(scene.find(QStringLiteral("forumCategory_all"))), QStringLiteral("All 9"));
    QTRY_COMPARE(
        textOf(scene.find(QStringLiteral("forumCategory_help"))), QStringLiteral("Help 3"));
    QVERIFY(scene.property(QStringLiteral("forumCategory_all"), "selected").toBool());
    QVERIFY(!scene.shown(QStringLiteral("forumEmpty")));
    QVERIFY(!scene.shown(QStringLiteral("forumNoticeRow")));
    // The card is kept across the switch of language below, so the new text has to appear in this
    // same item and not in a card made anew.
    QQuickItem *card = scene.find(QStringLiteral("forumTopic_t1"));
    QCOMPARE(textOf(findItem(card, QStringLiteral("topicReplies"))), QStringLiteral("0 replies"));

    // The Russian texts come from the same map.
    scene.scene.state->session()->setLanguage(QStringLiteral("ru"));
    QTRY_COMPARE(textOf(scene.find(QStringLiteral("forumCategory_all"))), QStringLiteral("Все 9"));
    QTRY_COMPARE(
        textOf(findItem(card, QStringLiteral("topicReplies"))), QStringLiteral("Ответов: 0"));

    // An empty forum shows its empty text in place of cards, so both sides are checked.
    scene.forum().showForum({}, {});
    QTRY_VERIFY(scene.shown(QStringLiteral("forumEmpty")));
    QCOMPARE(scene.cardCount(), 0);
    QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(QLatin1Char('\n'))));
}

void ForumUiTest::typingRefreshesOnceAfterTheLastKey()
{
    QmlWarningGuard guard;
    ForumScene scene;
    QVERIFY(QTest::qWaitForWindowActive(&scene.scene.view));
    // The click gives the search field the focus; the keys go to whatever item has it.
    scene.click(QStringLiteral("forumSearch"));
    // Five keys with 40 ms between them, each gap shorter than the delay of the search. A search
    // that didn't start its delay again at each key could go out early or more than once.
    type(scene.scene.view, "two w", 40);
    const qint64 lastKey = scene.clock.elapsed();
    QTRY_COMPARE(scene.arrived("GET", QStringLiteral("/api/forum/topics")).size(), 1);
    QTest::qWait(400); // nothing else follows
    const QList<Arrival> searches = scene.arrived("GET", QStringLiteral("/api/forum/topics"));
    QCOMPARE(searches.size(), 1);
    // The whole text arrives as one query, with the space encoded as a plus.
    QCOMPARE(searches.first().path, QStringLiteral("/api/forum/topics?q=two+w"));
    // Not before the delay, give or take one frame of the animation clock.
    const qint64 after = searches.first().atMs - lastKey;
    QVERIFY2(after >= 264, qPrintable(QString::number(after)));
    QVERIFY(guard.warnings().isEmpty());
}

void ForumUiTest::aChipDoesNotCancelAPendingSearch()
{
    QmlWarningGuard guard;
    ForumScene scene;
    scene.forum().showForum(
        { category(QStringLiteral("help"), QStringLiteral("Help"), 3) }, topics(2));
    // Choosing a chip refreshes the categories too. The default empty list would take away the
    // help chip, and the last check of its selection would find nothing.
    scene.answers.insert(QStringLiteral("GET /api/forum/categories"),
        { 200, R"([{"id":"help","title":{"en":"Help"},"topic_count":3}])", {}, 0 });
    QVERIFY(QTest::qWaitForWindowActive(&scene.scene.view));
    scene.click(QStringLiteral("forumSearch"));
    // Typed without a pause of its own, so the search is still waiting when the chip is clicked.
    type(scene.scene.view, "abc");
    scene.click(QStringLiteral("forumCategory_help"));
    // The chip refreshes at once, without the typed text ...
    QTRY_COMPARE(scene.arrived("GET", QStringLiteral("/api/forum/topics")).size(), 1);
    QCOMPARE(scene.arrived("GET", QStringLiteral("/api/forum/topics")).first().path,
        QStringLiteral("/api/forum/topics?category=help"));
    // ... and the search still goes out, in the chosen category.
    QTRY_COMPARE(scene.arrived("GET", QStringLiteral("/api/forum/topics")).size(), 2);
    QCOMPARE(scene.arrived("GET", QStringLiteral("/api/forum/topics")).last().path,
        QStringLiteral("/api/forum/topics?category=help&q=abc"));
    QTRY_VERIFY(scene.property(QStringLiteral("forumCategory_help"), "selected").toBool());
    QVERIFY(guard.warnings().isEmpty());
}

void ForumUiTest::whileBusyOnlyTheHeaderButtonsAreOff()
{
    QmlWarningGuard guard;
    ForumScene scene;
    scene.forum().showForum({}, topics(2));
    // The refresh reads the categories, and holding that answer back by 600 keeps the forum busy
    // long enough for the checks and the report below.
    scene.answers.insert(QStringLiteral("GET /api/forum/categories"), { 200, "[]", {}, 600 });
    QTRY_VERIFY(scene.find(QStringLiteral("forumTopic_t1")));
    // The cards must have their final places before a click is aimed at the centre of an item.
    scene.settle();
    scene.click(QStringLiteral("forumRefreshButton"));
    QTRY_VERIFY(scene.forum().forumBusy());
    QTRY_VERIFY(scene.shown(QStringLiteral("forumNoticeRow")));
    QCOMPARE(textOf(scene.find(QStringLiteral("forumNotice"))), QStringLiteral("Forum is syncing"));
    QVERIFY(!scene.find(QStringLiteral("forumRefreshButton"))->isEnabled());
    QVERIFY(!scene.find(QStringLiteral("forumCreateButton"))->isEnabled());
    QQuickItem *card = scene.find(QStringLiteral("forumTopic_t1"));
    for (const char *button : { "usefulButton", "followButton", "reportButton" })
        QVERIFY(findItem(card, QLatin1String(button))->isEnabled());
    // The report goes out even now; the reaction is the operation's to refuse.
    scene.click(QStringLiteral("reportButton"));
    QTRY_COMPARE(scene.arrived("POST", QStringLiteral("/api/forum/reports")).size(), 1);
    QTRY_VERIFY(!scene.forum().forumBusy());
    QTRY_VERIFY(scene.find(QStringLiteral("forumRefreshButton"))->isEnabled());
    QVERIFY(guard.warnings().isEmpty());
}

void ForumUiTest::theCreateSheetOffersGeneralAndSendsWhatWasTyped()
{
    QmlWarningGuard guard;
    ForumScene scene;
    // The status review in the answer is what leads to the notice about moderation further down,
    // and its id names the new card.
    scene.answers.insert(QStringLiteral("POST /api/forum/topics"),
        { 201, R"({"id":"new","title":" Mine ","moderation_status":"review"})", {}, 0 });
    scene.click(QStringLiteral("forumCreateButton"));
    QTRY_VERIFY(scene.sheetRaised(QStringLiteral("createTopicSheet")));
    QQuickItem *sections = scene.find(QStringLiteral("topicSectionBox"));
    // No categories were loaded, so General is the only section, and its id is what the request
    // has to carry.
    QCOMPARE(sections->property("count").toInt(), 1);
    QCOMPARE(sections->property("currentText").toString(), QStringLiteral("General"));
    scene.find(QStringLiteral("topicTitleField"))->setProperty("text", QStringLiteral(" Mine "));
    // Eleven pieces, one of them empty, leave ten tags, of which eight are sent. The second, typed
    // with spaces around it, must arrive as plain b.
    scene.find(QStringLiteral("topicTagsField"))
        ->setProperty("text", QStringLiteral("a, b ,,c,d,e,f,g,h,i,j"));
    scene.click(QStringLiteral("topicPublishButton"));
    QTRY_COMPARE(scene.arrived("POST", QStringLiteral("/api/forum/topics")).size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(
        scene.arrived("POST", QStringLiteral("/api/forum/topics")).first().body)
                                 .object();
    QCOMPARE(sent.value(QStringLiteral("category")).toString(), QStringLiteral("general"));
    // The title goes out as typed, spaces included, unlike the tags. A body left blank does not
    // stop the topic from being sent.
    QCOMPARE(sent.value(QStringLiteral("title")).toString(), QStringLiteral(" Mine "));
    QCOMPARE(sent.value(QStringLiteral("body")).toString(), QString());
    QCOMPARE(sent.value(QStringLiteral("tags")).toArray().size(), 8);
    QCOMPARE(sent.value(QStringLiteral("tags")).toArray().at(1).toString(), QStringLiteral("b"));
    QTRY_VERIFY(!scene.shown(QStringLiteral("createTopicSheet")));
    QTRY_COMPARE(textOf(scene.find(QStringLiteral("forumNotice"))),
        QStringLiteral("Topic sent to moderation"));
    QTRY_VERIFY(scene.find(QStringLiteral("forumTopic_new")));

    // Signed out, the button says so and opens nothing.
    scene.scene.state->session()->setTokens(std::nullopt);
    scene.click(QStringLiteral("forumCreateButton"));
    QTRY_COMPARE(textOf(scene.find(QStringLiteral("forumNotice"))),
        QStringLiteral("Sign in to create forum topics"));
    // Gives a sheet opened by mistake time to appear before its absence is checked.
    QTest::qWait(300);
    QVERIFY(!scene.shown(QStringLiteral("createTopicSheet")));
    QVERIFY(guard.warnings().isEmpty());
}

void ForumUiTest::theTopicSheetListsRepliesOrSaysThereAreNone()
{
    QmlWarningGuard guard;
    ForumScene scene;
    scene.forum().showForum({},
        { topic(QStringLiteral("t1"), QStringLiteral("Has replies")),
            topic(QStringLiteral("t2"), QStringLiteral("Broken")) });
    // The replies are held back by 300, so that the spinner can be seen before the list takes its
    // place.
    scene.answers.insert(QStringLiteral("GET /api/forum/topics/t1/posts"),
        { 200, R"([{"id":"p1","body":"First reply"},{"id":"p2","body":"Second reply"}])", {},
            300 });
    // This topic's replies fail with status 500. The sheet then shows the same text as for a topic
    // without replies.
    scene.answers.insert(
        QStringLiteral("GET /api/forum/topics/t2/posts"), { 500, R"({"detail":"broken"})", {}, 0 });
    QTRY_VERIFY(scene.find(QStringLiteral("forumTopic_t1")));
    scene.settle();
    scene.click(QStringLiteral("forumTopic_t1"));
    QTRY_VERIFY(scene.sheetRaised(QStringLiteral("topicSheet")));
    QCOMPARE(textOf(scene.find(QStringLiteral("topicSheetTitle"))), QStringLiteral("Has replies"));
    QTRY_VERIFY(scene.shown(QStringLiteral("repliesSpinner")));
    QTRY_COMPARE(scene.find(QStringLiteral("repliesList"))->property("count").toInt(), 2);
    QVERIFY(scene.shown(QStringLiteral("repliesList")));
    QVERIFY(!scene.shown(QStringLiteral("noReplies")));
    // Escape closes the sheet. It has to be out of sight, and the view settled, before the next
    // card is clicked, since it lies over the cards.
    QTest::keyClick(&scene.scene.view, Qt::Key_Escape);
    QTRY_VERIFY(!scene.shown(QStringLiteral("topicSheet")));

    scene.settle();
    scene.click(QStringLiteral("forumTopic_t2"));
    QTRY_VERIFY(scene.shown(QStringLiteral("noReplies")));
    QCOMPARE(textOf(scene.find(QStringLiteral("noReplies"))), QStringLiteral("No replies yet"));
    QVERIFY(!scene.shown(QStringLiteral("repliesList")));
    QVERIFY(guard.warnings().isEmpty());
}

// Sends one reply of blanks and then a real one from the same open sheet, which shows that the
// refusal leaves the sheet usable.
void ForumUiTest::aBlankReplySendsNothing()
{
    QmlWarningGuard guard;
    ForumScene scene;
    scene.forum().showForum({}, topics(1));
    scene.answers.insert(
        QStringLiteral("POST /api/forum/topics/t1/posts"), { 201, R"({"id":"p9"})", {}, 0 });
    QTRY_VERIFY(scene.find(QStringLiteral("forumTopic_t1")));
    scene.settle();
    scene.click(QStringLiteral("forumTopic_t1"));
    QTRY_VERIFY(scene.sheetRaised(QStringLiteral("topicSheet")));
    // Spaces and a line break only: not empty as text, but empty once trimmed.
    scene.find(QStringLiteral("replyField"))->setProperty("text", QStringLiteral("  \n "));
    scene.click(QStringLiteral("replyButton"));
    QTest::qWait(300);
    QVERIFY(scene.shown(QStringLiteral("topicSheet")));
    // The path is matched by its start, so this also covers posts to /api/forum/topics/t1/posts,
    // where a reply would go.
    QCOMPARE(scene.arrived("POST", QStringLiteral("/api/forum/topics")).size(), 0);

    scene.find(QStringLiteral("replyField"))->setProperty("text", QStringLiteral("  Thanks \n"));
    scene.click(QStringLiteral("replyButton"));
    QTRY_VERIFY(!scene.shown(QStringLiteral("topicSheet")));
    QTRY_COMPARE(scene.arrived("POST", QStringLiteral("/api/forum/topics/t1/posts")).size(), 1);
    // The reply arrives trimmed, without its two leading spaces and the break at its end.
    QCOMPARE(QJsonDocument::fromJson(
                 scene.arrived("POST", QStringLiteral("/api/forum/topics/t1/posts")).first().body)
                 .object()
                 .value(QStringLiteral("body"))
                 .toString(),
        QStringLiteral("Thanks"));
    QTRY_COMPARE(
        textOf(scene.find(QStringLiteral("forumNotice"))), QStringLiteral("Reply published"));
    QVERIFY(guard.warnings().isEmpty());
}

// Supplies main; the included moc file belongs to the Q_OBJECT class defined above.
QTEST_MAIN(ForumUiTest)
#include "tst_forum_ui.moc"
