// The forum of signed-in users against a real velunt-devserver: a topic
// created in "all" lands in "general", is answered, liked, followed and
// reported, and other users see all of it; a search of two words finds the
// topics with both; a topic held for review shows only to its author.
#include "app/velunt_state.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

// The first topic with this title wins, so the tests give each topic its own title. The result is
// a copy: it keeps its counts when the store's list changes, and must be looked up again to see
// new ones.
std::optional<ForumTopicItem> listed(const ForumStore &forum, const QString &title)
{
    for (const ForumTopicItem &topic : forum.forumTopics().items()) {
        if (topic.title == title)
            return topic;
    }
    return std::nullopt;
}

QStringList titlesOf(const ForumStore &forum)
{
    QStringList titles;
    for (const ForumTopicItem &topic : forum.forumTopics().items())
        titles.append(topic.title);
    return titles;
}

} // namespace

// One server runs for all the tests, so topics and accounts of an earlier test are still there in
// the next. Each test signs in users of its own and looks only for its own titles.
class ForumFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aTopicInAllIsAnsweredLikedFollowedAndReported();
    void aTwoWordSearchFindsTopicsWithBoth();
    void aHeldTopicShowsOnlyToItsAuthor();

private:
    std::unique_ptr<VeluntState> signedInState(const QString &name);

    DevServerProcess m_server;
    TestPlatform m_platform;
    // Numbers the accounts across all tests, so that no email or username is registered twice on
    // the shared server.
    int m_accounts = 0;
};

void ForumFlowTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

std::unique_ptr<VeluntState> ForumFlowTest::signedInState(const QString &name)
{
    // Each client gets an empty store before its platform is made; with the former one it could
    // restore the session of the user signed in before.
    m_platform.store = std::make_shared<MemorySecureStore>();
    auto state = testState(m_platform.make(m_server.baseUrl()));
    waitUntil([&] { return !state->restoringSession(); });
    const QString email = QStringLiteral("%1%2@forum.test").arg(name).arg(++m_accounts);
    // QVERIFY returns without a value and so cannot stand in a function with a result; a failed
    // registration is only logged, and the test goes on with the state.
    if (!registerThroughClient(*state, email, name + QString::number(m_accounts)))
        qWarning("could not register %s", qPrintable(email));
    return state;
}

void ForumFlowTest::aTopicInAllIsAnsweredLikedFollowedAndReported()
{
    auto author = signedInState(QStringLiteral("author"));
    ForumStore &forum = *author->forum();
    QCOMPARE(forum.forumCategory(), QStringLiteral("all"));
    QVERIFY(!forum.forumCategories().isEmpty()); // the sign-in loaded them

    // The text comes first and the title last. "all" is the filter that shows every category, not
    // a place to keep a topic, hence "general" below.
    runTask(forum.createForumTopic(QStringLiteral("Seeds for a balcony"), QStringLiteral("all"),
        { QStringLiteral("garden") }, QStringLiteral("Balcony garden")));
    QCOMPARE(forum.forumNotice(), QStringLiteral("Topic published"));
    ForumTopicItem topic = *listed(forum, QStringLiteral("Balcony garden"));
    QCOMPARE(topic.category, QStringLiteral("general"));
    QCOMPARE(topic.moderationStatus, QStringLiteral("ready"));

    runTask(forum.createForumPost(topic, QStringLiteral("Tomatoes did well")));
    QCOMPARE(forum.forumNotice(), QStringLiteral("Reply published"));
    topic = *listed(forum, QStringLiteral("Balcony garden")); // the refresh after the reply
    QCOMPARE(topic.postCount, 1);
    QCOMPARE(runTask(forum.loadForumPosts(topic)),
        QList<ForumPostItem> { { QStringLiteral("Tomatoes did well") } });

    runTask(forum.reactForumTopic(topic));
    QCOMPARE(forum.forumNotice(), QStringLiteral("Forum reaction saved"));
    runTask(forum.subscribeForumTopic(topic));
    QCOMPARE(forum.forumNotice(), QStringLiteral("Topic followed"));
    runTask(forum.reportForumTopic(topic));
    QCOMPARE(forum.forumNotice(), QStringLiteral("Report sent to moderation"));
    topic = *listed(forum, QStringLiteral("Balcony garden"));
    // Both counts are the author's own: one reaction and one follow.
    QCOMPARE(topic.likes(), 1);
    QCOMPARE(topic.subscriptionCount, 1);
    // The same reaction again counts once.
    runTask(forum.reactForumTopic(topic));
    QCOMPARE(listed(forum, QStringLiteral("Balcony garden"))->likes(), 1);

    // The reader signs in only now, so the list loaded at sign-in already has the topic, with its
    // reply and its report.
    auto reader = signedInState(QStringLiteral("reader"));
    ForumStore &theirs = *reader->forum();
    const std::optional<ForumTopicItem> seen = listed(theirs, QStringLiteral("Balcony garden"));
    QVERIFY(seen);
    QCOMPARE(seen->postCount, 1);
    QCOMPARE(seen->reportCount, 1);
    runTask(theirs.reactForumTopic(*seen));
    runTask(theirs.subscribeForumTopic(*seen));
    QCOMPARE(listed(theirs, QStringLiteral("Balcony garden"))->likes(), 2);
    QCOMPARE(listed(theirs, QStringLiteral("Balcony garden"))->subscriptionCount, 2);
    // The topic must be found under the category the server gave it and be missing from another
    // one.
    runTask(theirs.selectForumCategory(QStringLiteral("general")));
    QVERIFY(listed(theirs, QStringLiteral("Balcony garden")));
    runTask(theirs.selectForumCategory(QStringLiteral("books")));
    QVERIFY(!listed(theirs, QStringLiteral("Balcony garden")));
}

void ForumFlowTest::aTwoWordSearchFindsTopicsWithBoth()
{
    auto user = signedInState(QStringLiteral("searcher"));
    ForumStore &forum = *user->forum();
    // Both topics have "clay" in the title, but only this one has "pots" as well, so a search
    // matching either word would return two.
    runTask(forum.createForumTopic(QStringLiteral("Which pots hold water best?"),
        QStringLiteral("help"), {}, QStringLiteral("Clay pots")));
    runTask(forum.createForumTopic(
        QStringLiteral("Glazed or not"), QStringLiteral("help"), {}, QStringLiteral("Clay tiles")));
    // The spaces around the words must not keep the topic from being found.
    runTask(forum.refreshForum(QStringLiteral("  clay pots ")));
    QCOMPARE(forum.forumNotice(), QString());
    QCOMPARE(titlesOf(forum), QStringList { QStringLiteral("Clay pots") });
    runTask(forum.refreshForum(QStringLiteral("clay")));
    QCOMPARE(titlesOf(forum).size(), 2);
}

void ForumFlowTest::aHeldTopicShowsOnlyToItsAuthor()
{
    auto newcomer = signedInState(QStringLiteral("newcomer"));
    ForumStore &mine = *newcomer->forum();
    runTask(mine.createForumTopic(QStringLiteral("Cheap seeds at https://seeds.example"),
        QStringLiteral("all"), {}, QStringLiteral("Seed shop")));
    QCOMPARE(mine.forumNotice(), QStringLiteral("Topic sent to moderation"));
    // Asks the server again, so the held topic is checked as its author's feed returns it.
    runTask(mine.refreshForum());
    const std::optional<ForumTopicItem> held = listed(mine, QStringLiteral("Seed shop"));
    QVERIFY(held);
    QCOMPARE(held->moderationStatus, QStringLiteral("review"));

    auto other = signedInState(QStringLiteral("other"));
    ForumStore &theirs = *other->forum();
    QVERIFY(!listed(theirs, QStringLiteral("Seed shop")));
    // Even with its id in hand, another user can do nothing with it.
    runTask(theirs.createForumPost(*held, QStringLiteral("Spam?")));
    QCOMPARE(theirs.forumNotice(), QStringLiteral("topic_not_found"));
    runTask(theirs.subscribeForumTopic(*held));
    // A refused follow shows the whole exception, while a refused reply shows the bare error code.
    QCOMPARE(theirs.forumNotice(),
        QStringLiteral("Follow failed: VeluntApiException(404, topic_not_found)"));
    // Loading posts throws instead of setting a notice, so a small coroutine turns the outcome
    // into a bool: true only for a 404. Its captures are references, which hold because runTask
    // finishes the task within this expression.
    QCOMPARE(runTask([&]() -> QCoro::Task<bool> {
        try {
            co_await theirs.loadForumPosts(*held);
        } catch (const VeluntApiException &error) {
            co_return error.statusCode == 404;
        }
        co_return false;
    }()),
        true);
}

QTEST_MAIN(ForumFlowTest)
#include "tst_forum_flow.moc"
