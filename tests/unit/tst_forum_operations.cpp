// Forum operations against canned answers: the requests each one sends (paths
// with their query encoding, bodies), the notices and busy rules, and what a
// failure leaves of the lists.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A delay keeps an operation under way long enough for a test to call others in the meantime.
CannedAnswer json(int status, const QByteArray &body, int delayMs = 0)
{
    return { status, body, { { "content-type", "application/json" } }, delayMs };
}

// There is no German title, so a label asked for in German has to come from the English one.
const QByteArray categoriesJson
    = R"([{"id":"general","title":{"en":"General","ru":"Общее"},"topic_count":2}])";
// The starting point of the reaction tests: the first topic has one reaction and the second has no
// counts at all.
const QByteArray topicsJson = R"([{"id":"t1","title":"First","reaction_counts":{"useful":1}},
                                  {"id":"t2","title":"Second"}])";

// A signed-in (or signed-out) state wired to a server of its own. The state is declared after the
// server and the answers, so it is destroyed first, while both are still there. The handler keeps
// a pointer to the fixture, which therefore has to stay where it was built.
struct Fixture
{
    CannedServer server;
    QMap<QString, CannedAnswer> answers;
    std::unique_ptr<VeluntState> state;
    ForumStore *forum = nullptr;

    explicit Fixture(bool signedIn = true)
    {
        answers.insert(QStringLiteral("GET /api/forum/categories"), json(200, categoriesJson));
        // Looks for an answer in three steps: method and full path, then the path without its
        // query, then the topic list. So "GET /api/forum/topics?q=x" is served by an entry for
        // "GET /api/forum/topics". A POST that a test forgets to register gets the topic list with
        // status 200, not an error.
        server.handler = [this](const RecordedRequest &request) {
            const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ')
                + request.path.section(QLatin1Char('?'), 0, 0);
            return answers.value(
                QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path,
                answers.value(key, json(200, topicsJson)));
        };
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = std::make_shared<MemorySecureStore>();
        state = testState(platform);
        forum = state->forum();
        // The state starts by restoring a session. Waiting for its end keeps that work from
        // running into the sign-in and the cleared request list below.
        waitUntil([this] { return !state->restoringSession(); });
        if (signedIn) {
            signInLocally(*state);
            // The language a signed-in user has, not a choice sent to the profile.
            state->session()->adoptLanguage(QStringLiteral("en"));
            state->session()->notifyListeners();
        }
        // Drops what start-up and sign-in may have sent, so a test counts only the requests of its
        // own calls.
        server.requests.clear();
    }

    // Paths of one method in the order they arrived, with their query strings still encoded.
    QStringList paths(const QByteArray &method = "GET") const
    {
        QStringList seen;
        for (const RecordedRequest &request : server.requests) {
            if (request.method == method)
                seen.append(request.path);
        }
        return seen;
    }
    // Needs at least one recorded request, since last() may not be called on an empty list. A body
    // that is not a JSON object comes back as an empty object.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.requests.last().body).object();
    }
    QStringList topicIds() const
    {
        QStringList ids;
        for (const ForumTopicItem &topic : forum->forumTopics().items())
            ids.append(topic.id);
        return ids;
    }
    // Only the id is filled in. The counts a test checks afterwards must therefore come from the
    // store's own list or the server's answer, not from this argument.
    ForumTopicItem topic(const QString &id) const
    {
        ForumTopicItem item;
        item.id = id;
        return item;
    }
    void loadTopics() { runTask(forum->refreshForum()); }
};

} // namespace

class ForumOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void topicsPathEncodesItsFilters_data();
    void topicsPathEncodesItsFilters();
    void aFailedRefreshKeepsTheListsAndSaysWhy();
    void aChosenCategoryRefreshesWithoutTheTypedText();
    void aNewTopicGoesOutAsTyped_data();
    void aNewTopicGoesOutAsTyped();
    void newTopicsAndRepliesNeedASignInAndAFreeForum();
    void aReplyIsPublishedAndTheForumRefreshed();
    void followAndReactChangeOneTopic();
    void topicActionsFailWithTheErrorsTextForm_data();
    void topicActionsFailWithTheErrorsTextForm();
    void aReportIgnoresTheBusyFlagAndNeedsASignIn();
    void repliesAreLoadedInOrderAndErrorsReachTheCaller();
    void tagsAreSplitTrimmedAndCapped_data();
    void tagsAreSplitTrimmedAndCapped();
};

void ForumOperationsTest::topicsPathEncodesItsFilters_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("path");
    // Category and search are read as UTF-8 because a row uses Cyrillic letters; the expected path
    // is plain ASCII once encoded, so Latin-1 is enough for it.
    const auto row
        = [](const char *name, const char *category, const char *query, const char *path) {
              QTest::newRow(name) << QString::fromUtf8(category) << QString::fromUtf8(query)
                                  << QString::fromLatin1(path);
          };
    row("all, no search: no query string", "all", "", "/api/forum/topics");
    // The search is trimmed before it is judged empty, so blanks alone add no "q=" to the path.
    row("all, blank search", "all", "   ", "/api/forum/topics");
    row("one category", "books", "", "/api/forum/topics?category=books");
    row("two words joined by +", "all", "  two words ", "/api/forum/topics?q=two+words");
    // Left as they are, the "&" and "=" inside the search would be read as the start of another
    // parameter.
    row("category then q", "help", "a&b=c", "/api/forum/topics?category=help&q=a%26b%3Dc");
    // A blank becomes "+", so a plus the user typed has to go out as "%2B" or the server would
    // read it as a blank.
    row("non-ASCII as UTF-8", "all", "ёлка +1",
        "/api/forum/topics?q=%D1%91%D0%BB%D0%BA%D0%B0+%2B1");
}

void ForumOperationsTest::topicsPathEncodesItsFilters()
{
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QString, path);
    Fixture fixture;
    // A new store already stands on "all", so that choice needs no call. Choosing another category
    // refreshes the forum by itself, which is why the requests are cleared afterwards.
    if (category != QLatin1String("all"))
        runTask(fixture.forum->selectForumCategory(category));
    fixture.server.requests.clear();
    runTask(fixture.forum->refreshForum(query));
    // Categories are asked for before topics, and a refresh makes just these two requests.
    QCOMPARE(fixture.paths(), (QStringList { QStringLiteral("/api/forum/categories"), path }));
    QCOMPARE(fixture.topicIds(), (QStringList { QStringLiteral("t1"), QStringLiteral("t2") }));
    QCOMPARE(fixture.forum->forumCategories().at(0).label(QStringLiteral("de")),
        QStringLiteral("General"));
}

void ForumOperationsTest::aFailedRefreshKeepsTheListsAndSaysWhy()
{
    Fixture fixture;
    fixture.loadTopics();
    // The status is 200 but the topic has no id, so the failure comes from reading the answer and
    // not from the server. Its wording is left open: only the start of the notice is compared
    // below.
    fixture.answers.insert(
        QStringLiteral("GET /api/forum/topics"), json(200, R"([{"title":"No id"}])"));
    runTask(fixture.forum->refreshForum());
    QVERIFY(fixture.forum->forumNotice().startsWith(QStringLiteral("Forum unavailable: ")));
    QCOMPARE(fixture.topicIds(), (QStringList { QStringLiteral("t1"), QStringLiteral("t2") }));
    QCOMPARE(fixture.forum->forumCategories().size(), 1);
    QVERIFY(!fixture.forum->forumBusy());

    // The topics answer is still the broken one. Categories are asked for first, however, so it is
    // their 503 that ends up in the notice.
    fixture.answers.insert(
        QStringLiteral("GET /api/forum/categories"), json(503, R"({"detail":"down"})"));
    runTask(fixture.forum->refreshForum(QString(), true));
    QCOMPARE(fixture.forum->forumNotice(),
        QStringLiteral("Forum unavailable: VeluntApiException(503, down)"));
    QCOMPARE(fixture.topicIds().size(), 2);
}

void ForumOperationsTest::aChosenCategoryRefreshesWithoutTheTypedText()
{
    Fixture fixture;
    // Choosing a category starts a refresh of its own, with the category in the path and no search
    // text.
    runTask(fixture.forum->selectForumCategory(QStringLiteral("help")));
    QCOMPARE(fixture.forum->forumCategory(), QStringLiteral("help"));
    QCOMPARE(fixture.paths().last(), QStringLiteral("/api/forum/topics?category=help"));
    // The choice survives refreshes.
    runTask(fixture.forum->refreshForum(QStringLiteral("x")));
    QCOMPARE(fixture.paths().last(), QStringLiteral("/api/forum/topics?category=help&q=x"));
}

void ForumOperationsTest::aNewTopicGoesOutAsTyped_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("notice");
    // "all" is a filter for the list and not a category a topic can be filed under, so "general"
    // goes out in its place.
    QTest::newRow("all is sent as general")
        << QStringLiteral("all") << QStringLiteral("general")
        << QByteArray(R"({"id":"n1","moderation_status":"ready"})")
        << QStringLiteral("Topic published");
    // An answer without a moderation status must not be reported as held back.
    QTest::newRow("no status counts as ready")
        << QStringLiteral("books") << QStringLiteral("books") << QByteArray(R"({"id":"n1"})")
        << QStringLiteral("Topic published");
    QTest::newRow("held for review") << QStringLiteral("help") << QStringLiteral("help")
                                     << QByteArray(R"({"id":"n1","moderation_status":"review"})")
                                     << QStringLiteral("Topic sent to moderation");
}

void ForumOperationsTest::aNewTopicGoesOutAsTyped()
{
    QFETCH(QString, category);
    QFETCH(QString, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QString, notice);
    Fixture fixture;
    fixture.loadTopics();
    fixture.answers.insert(QStringLiteral("POST /api/forum/topics"), json(201, answer));
    QStringList notices;
    // Notes the notice at every change, because the one shown during the request is already
    // replaced when the call has finished.
    connect(fixture.forum, &VeluntStore::changed, this,
        [&] { notices.append(fixture.forum->forumNotice()); });
    // The title is the last argument, after body, category and tags. It is empty here and the body
    // has blanks around it, and both go out as they are.
    runTask(fixture.forum->createForumTopic(QStringLiteral(" body "), category,
        { QStringLiteral("a"), QStringLiteral("b") }, QString()));
    // The last request is still the POST, so no refresh came after it.
    QCOMPARE(fixture.lastBody(),
        (QJsonObject { { QStringLiteral("title"), QString() },
            { QStringLiteral("body"), QStringLiteral(" body ") },
            { QStringLiteral("category"), sent },
            { QStringLiteral("language"), QStringLiteral("en") },
            { QStringLiteral("tags"), QJsonArray { QStringLiteral("a"), QStringLiteral("b") } } }));
    QCOMPARE(notices.first(), QStringLiteral("Creating forum topic"));
    QCOMPARE(fixture.forum->forumNotice(), notice);
    // The new topic stands first although the list was not loaded again, so it was put there from
    // the answer to the POST.
    QCOMPARE(fixture.topicIds(),
        (QStringList { QStringLiteral("n1"), QStringLiteral("t1"), QStringLiteral("t2") }));
    QVERIFY(!fixture.forum->forumBusy());
}

// Covers both conditions that stop an operation: signed out, each call sets its own notice and
// sends nothing; busy, a call leaves even the notice alone.
void ForumOperationsTest::newTopicsAndRepliesNeedASignInAndAFreeForum()
{
    Fixture signedOut(false);
    runTask(signedOut.forum->createForumTopic({}, QStringLiteral("all"), {}, {}));
    QCOMPARE(signedOut.forum->forumNotice(), QStringLiteral("Sign in to create forum topics"));
    runTask(signedOut.forum->createForumPost(
        signedOut.topic(QStringLiteral("t1")), QStringLiteral("hi")));
    QCOMPARE(signedOut.forum->forumNotice(), QStringLiteral("Sign in to answer forum topics"));
    runTask(signedOut.forum->subscribeForumTopic(signedOut.topic(QStringLiteral("t1"))));
    QCOMPARE(signedOut.forum->forumNotice(), QStringLiteral("Sign in to follow forum topics"));
    runTask(signedOut.forum->reactForumTopic(signedOut.topic(QStringLiteral("t1"))));
    QCOMPARE(signedOut.forum->forumNotice(), QStringLiteral("Sign in to react on forum"));
    QCOMPARE(signedOut.server.requests.size(), 0);

    // While a reply is under way, a topic, another reply, a follow and a reaction do nothing.
    Fixture busy;
    // The reply's answer is held back for 300 ms, and the calls below are made within that time.
    busy.answers.insert(
        QStringLiteral("POST /api/forum/topics/t1/posts"), json(201, R"({"id":"p1"})", 300));
    // A QCoro task runs at once up to its first real wait, so the busy flag and notice are set
    // when the call returns. The task is kept in a variable to be finished later.
    auto reply
        = busy.forum->createForumPost(busy.topic(QStringLiteral("t1")), QStringLiteral("hi"));
    QVERIFY(busy.forum->forumBusy());
    QCOMPARE(busy.forum->forumNotice(), QStringLiteral("Sending forum reply"));
    runTask(busy.forum->createForumTopic({}, QStringLiteral("all"), {}, {}));
    runTask(busy.forum->createForumPost(busy.topic(QStringLiteral("t2")), QStringLiteral("again")));
    runTask(busy.forum->subscribeForumTopic(busy.topic(QStringLiteral("t1"))));
    runTask(busy.forum->reactForumTopic(busy.topic(QStringLiteral("t1"))));
    // The ignored calls must not replace the notice of the reply that is still under way.
    QCOMPARE(busy.forum->forumNotice(), QStringLiteral("Sending forum reply"));
    // Lets the held reply finish before the requests are counted; a task can only be moved, not
    // copied.
    runTask(std::move(reply));
    QCOMPARE(busy.paths("POST"), QStringList { QStringLiteral("/api/forum/topics/t1/posts") });
}

void ForumOperationsTest::aReplyIsPublishedAndTheForumRefreshed()
{
    Fixture fixture;
    // The id holds a slash. It has to travel as "%2F", or the server would see one more path
    // segment and a different address.
    fixture.answers.insert(
        QStringLiteral("POST /api/forum/topics/t%2F1/posts"), json(201, R"({"id":"p1"})"));
    runTask(fixture.forum->createForumPost(
        fixture.topic(QStringLiteral("t/1")), QStringLiteral("Thanks")));
    QCOMPARE(fixture.server.requests.first().path, QStringLiteral("/api/forum/topics/t%2F1/posts"));
    QCOMPARE(QJsonDocument::fromJson(fixture.server.requests.first().body).object(),
        (QJsonObject { { QStringLiteral("body"), QStringLiteral("Thanks") },
            { QStringLiteral("language"), QStringLiteral("en") } }));
    // Unlike a new topic, a reply is followed by a full refresh, and the success notice checked
    // below has to outlast it.
    QCOMPARE(fixture.paths(),
        (QStringList {
            QStringLiteral("/api/forum/categories"), QStringLiteral("/api/forum/topics") }));
    QCOMPARE(fixture.forum->forumNotice(), QStringLiteral("Reply published"));
    QVERIFY(!fixture.forum->forumBusy());

    // A refused reply shows the server's detail alone, without the "... failed:" wording that
    // follow, react and report use.
    fixture.answers.insert(QStringLiteral("POST /api/forum/topics/t1/posts"),
        json(409, R"({"detail":"topic_locked"})"));
    runTask(fixture.forum->createForumPost(
        fixture.topic(QStringLiteral("t1")), QStringLiteral("Late")));
    QCOMPARE(fixture.forum->forumNotice(), QStringLiteral("topic_locked"));
}

void ForumOperationsTest::followAndReactChangeOneTopic()
{
    Fixture fixture;
    fixture.loadTopics();
    fixture.answers.insert(QStringLiteral("POST /api/forum/topics/t2/subscribe"),
        json(200, R"({"subscription_count":4})"));
    // The counts replace those the topic had. 2.9 is cut to 2 and not rounded, so the likes come
    // to 3 + 2 = 5.
    fixture.answers.insert(QStringLiteral("POST /api/forum/reactions"),
        json(200, R"({"reaction_counts":{"useful":3,"funny":2.9}})"));
    // Listens for changes to single rows. A full reset of the model sends no dataChanged, so the
    // count of two below would not be reached that way.
    QSignalSpy changedRows(&const_cast<ForumTopicListModel &>(fixture.forum->forumTopics()),
        &QAbstractItemModel::dataChanged);
    runTask(fixture.forum->subscribeForumTopic(fixture.topic(QStringLiteral("t2"))));
    QCOMPARE(fixture.lastBody(), (QJsonObject { { QStringLiteral("subscribed"), true } }));
    QCOMPARE(fixture.forum->forumNotice(), QStringLiteral("Topic followed"));
    QCOMPARE(fixture.forum->forumTopics().at(1).subscriptionCount, 4);

    runTask(fixture.forum->reactForumTopic(fixture.topic(QStringLiteral("t2"))));
    QCOMPARE(fixture.lastBody(),
        (QJsonObject { { QStringLiteral("target_type"), QStringLiteral("topic") },
            { QStringLiteral("target_id"), QStringLiteral("t2") },
            { QStringLiteral("reaction"), QStringLiteral("useful") } }));
    QCOMPARE(fixture.forum->forumNotice(), QStringLiteral("Forum reaction saved"));
    QCOMPARE(fixture.forum->forumTopics().at(1).likes(), 5);
    // The reaction's answer says nothing about followers, so the count set by the follow has to
    // survive it.
    QCOMPARE(fixture.forum->forumTopics().at(1).subscriptionCount, 4);
    // Each changed only its own row; the other kept its counts.
    QCOMPARE(changedRows.size(), 2);
    // The first argument of dataChanged is the index of the first changed cell; row 1 is the topic
    // "t2".
    for (const QList<QVariant> &change : std::as_const(changedRows))
        QCOMPARE(change.at(0).toModelIndex().row(), 1);
    QCOMPARE(fixture.forum->forumTopics().at(0).likes(), 1);
    QVERIFY(!fixture.forum->forumBusy());
}

void ForumOperationsTest::topicActionsFailWithTheErrorsTextForm_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("react refused")
        << QStringLiteral("react") << 404 << QByteArray(R"({"detail":"target_not_found"})")
        << QStringLiteral("Reaction failed: VeluntApiException(404, target_not_found)");
    // The server reports success, but the count is text and not a number, which must count as a
    // failure too. The row gives only the start of the notice, as the rest depends on the reading
    // error.
    QTest::newRow("react count not a number")
        << QStringLiteral("react") << 200 << QByteArray(R"({"reaction_counts":{"useful":"3"}})")
        << QStringLiteral("Reaction failed: ");
    QTest::newRow("follow refused")
        << QStringLiteral("follow") << 404 << QByteArray(R"({"detail":"topic_not_found"})")
        << QStringLiteral("Follow failed: VeluntApiException(404, topic_not_found)");
    QTest::newRow("report refused")
        << QStringLiteral("report") << 404 << QByteArray(R"({"detail":"target_not_found"})")
        << QStringLiteral("Report failed: VeluntApiException(404, target_not_found)");
}

void ForumOperationsTest::topicActionsFailWithTheErrorsTextForm()
{
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, notice);
    Fixture fixture;
    fixture.loadTopics();
    // A copy taken before the call, so that the later comparison isn't made between the list and
    // itself.
    const QList<ForumTopicItem> before = fixture.forum->forumTopics().items();
    // An action other than "react" or "follow" is taken as a report, here and in the calls below.
    const QString path = action == QLatin1String("react")
        ? QStringLiteral("POST /api/forum/reactions")
        : action == QLatin1String("follow") ? QStringLiteral("POST /api/forum/topics/t1/subscribe")
                                            : QStringLiteral("POST /api/forum/reports");
    fixture.answers.insert(path, json(status, answer));
    const ForumTopicItem topic = fixture.topic(QStringLiteral("t1"));
    if (action == QLatin1String("react"))
        runTask(fixture.forum->reactForumTopic(topic));
    else if (action == QLatin1String("follow"))
        runTask(fixture.forum->subscribeForumTopic(topic));
    else
        runTask(fixture.forum->reportForumTopic(topic));
    QVERIFY2(
        fixture.forum->forumNotice().startsWith(notice), qPrintable(fixture.forum->forumNotice()));
    // The whole items are compared, so a failed action may not leave behind a count raised ahead
    // of the answer.
    QCOMPARE(fixture.forum->forumTopics().items(), before);
}

void ForumOperationsTest::aReportIgnoresTheBusyFlagAndNeedsASignIn()
{
    Fixture signedOut(false);
    runTask(signedOut.forum->reportForumTopic(signedOut.topic(QStringLiteral("t1"))));
    // A signed-out report ends silently, unlike the other topic actions, which ask the user to
    // sign in.
    QCOMPARE(signedOut.forum->forumNotice(), QString());
    QCOMPARE(signedOut.server.requests.size(), 0);

    Fixture fixture;
    // The slow categories answer keeps the refresh under way for 400 ms, so the report is made
    // while the forum is busy.
    fixture.answers.insert(
        QStringLiteral("GET /api/forum/categories"), json(200, categoriesJson, 400));
    auto refresh = fixture.forum->refreshForum();
    QVERIFY(fixture.forum->forumBusy());
    fixture.answers.insert(
        QStringLiteral("POST /api/forum/reports"), json(200, R"({"report_count":1})"));
    runTask(fixture.forum->reportForumTopic(fixture.topic(QStringLiteral("t1"))));
    // The report is the last request so far because the refresh asks for topics only once its
    // categories have arrived.
    QCOMPARE(fixture.lastBody(),
        (QJsonObject { { QStringLiteral("target_type"), QStringLiteral("topic") },
            { QStringLiteral("target_id"), QStringLiteral("t1") },
            { QStringLiteral("reason"), QStringLiteral("Reported from Velunt client") } }));
    QCOMPARE(fixture.forum->forumNotice(), QStringLiteral("Report sent to moderation"));
    QVERIFY(fixture.forum->forumBusy()); // the refresh's flag, left alone
    // Brings the refresh to its end, which is what clears the flag.
    runTask(std::move(refresh));
    QVERIFY(!fixture.forum->forumBusy());
}

void ForumOperationsTest::repliesAreLoadedInOrderAndErrorsReachTheCaller()
{
    Fixture fixture;
    // The 7 in the middle is no object. It is skipped without failing the load, and the two
    // replies around it keep their order.
    fixture.answers.insert(QStringLiteral("GET /api/forum/topics/t1/posts"),
        json(200, R"([{"id":"p1","body":"one"}, 7, {"id":"p2","body":"two"}])"));
    const QList<ForumPostItem> posts
        = runTask(fixture.forum->loadForumPosts(fixture.topic(QStringLiteral("t1"))));
    QCOMPARE(
        posts, (QList<ForumPostItem> { { QStringLiteral("one") }, { QStringLiteral("two") } }));

    fixture.answers.insert(QStringLiteral("GET /api/forum/topics/t1/posts"),
        json(404, R"({"detail":"topic_not_found"})"));
    // The exception is caught inside a coroutine of its own, at the co_await, as a caller would do
    // it. The lambda is kept in a variable because its captures live in it and must be there until
    // the coroutine ends. No exception, or another status than 404, gives false.
    const auto failing = [&]() -> QCoro::Task<bool> {
        try {
            co_await fixture.forum->loadForumPosts(fixture.topic(QStringLiteral("t1")));
        } catch (const VeluntApiException &error) {
            co_return error.statusCode == 404;
        }
        co_return false;
    };
    QVERIFY(runTask(failing()));
}

void ForumOperationsTest::tagsAreSplitTrimmedAndCapped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("empty") << QString() << QStringList();
    // Splitting gives six pieces, four of them empty or blank; only "a" and "b" are left after
    // trimming.
    QTest::newRow("blanks and empty pieces") << QStringLiteral(
        " , ,a , b,,") << QStringList { QStringLiteral("a"), QStringLiteral("b") };
    // Only commas separate tags, so the blank inside this one stays.
    QTest::newRow("no comma") << QStringLiteral("one tag")
                              << QStringList { QStringLiteral("one tag") };
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(QString::number(i));
    // The cap keeps the first eight in their order, "1" to "8", and drops "9" and "10" without an
    // error.
    QTest::newRow("the first eight of ten") << ten.join(QLatin1Char(',')) << ten.mid(0, 8);
}

// The function is static and works on the text alone, so no server or signed-in state is set up.
void ForumOperationsTest::tagsAreSplitTrimmedAndCapped()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tags);
    QCOMPARE(ForumStore::topicTags(text), tags);
}

QTEST_MAIN(ForumOperationsTest)
#include "tst_forum_operations.moc"
