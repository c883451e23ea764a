// The forum's routes over loopback HTTP: topics written and checked, replies,
// reactions, follows and reports counted once per user, topics held for review
// seen by their author alone until an administrator approves them, and every
// route refused without a live session.
#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

// Keeps the order of the reply, which the tests of reply order and of an unchanged topic list
// compare. A row without an id adds an empty string instead of being skipped.
QStringList idsOf(const Reply &reply)
{
    QStringList ids;
    for (const QJsonValue &row : reply.array())
        ids.append(row.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

// Returns -1 when the category is not listed at all, which keeps that apart from a listed category
// with 0 topics.
qint64 countOf(const Reply &categories, const QString &id)
{
    for (const QJsonValue &row : categories.array()) {
        if (row.toObject().value(QStringLiteral("id")).toString() == id)
            return row.toObject().value(QStringLiteral("topic_count")).toInteger();
    }
    return -1;
}

// With its defaults this is a body the server accepts and publishes at once, so a test changes
// just the field it is about.
QJsonObject topicBody(const QString &title, const QString &body = QStringLiteral("Body"),
    const QString &category = QStringLiteral("general"))
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("body"), body },
        { QStringLiteral("category"), category },
        { QStringLiteral("language"), QStringLiteral("en") },
        { QStringLiteral("tags"), QJsonArray { QStringLiteral("one") } } };
}

// Reactions and reports name what they are about with the same two fields, so both start from this
// object and add their own with with().
QJsonObject target(const QString &type, const QString &id)
{
    return { { QStringLiteral("target_type"), type }, { QStringLiteral("target_id"), id } };
}

// The object is taken by value, so the caller's stays as it was and one valid body can serve many
// variants. Calls can be nested to change several fields, and a key that is already there is
// replaced.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

} // namespace

// All tests share one server and three accounts, and topics pile up from one test to the next.
// Each test therefore creates its own topic, or compares a count or list with one taken just
// before. Tests that read the first row of the topic list need their own topic to have the latest
// activity, so no other topic may be touched in between.
class ForumRoutesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aTopicIsStoredAsWrittenAndCounted();
    void newTopicsAreChecked_data();
    void newTopicsAreChecked();
    void repliesAreCountedInOrderAndLockedTopicsRefuseThem();
    void reactionsCountOncePerUserAndKind();
    void followsAndReportsCountOncePerUser();
    void aHeldTopicShowsOnlyToItsAuthorUntilApproved();
    void heldWordsHoldEvenAPublishedAuthor();
    void unknownIdsAreNotFound();
    void oversizeBodiesAreRefusedBeforeTheyAreRead();
    void everyRouteNeedsALiveSession();

private:
    TestAccount account(const QString &name);
    QJsonObject createTopic(const TestAccount &author, const QJsonObject &body);
    Reply moderate(const QString &topicId, const QJsonObject &change, const QString &token);

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    TestAccount m_author;
    TestAccount m_reader;
    TestAccount m_admin;
    // Numbers the addresses so that no two accounts collide, even under the same name: the first
    // three are author1, reader2 and admin3.
    int m_accounts = 0;
};

// If a check fails here, Qt Test skips the tests that follow, so they can take the server and the
// three accounts for granted.
void ForumRoutesTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_author = account(QStringLiteral("author"));
    m_reader = account(QStringLiteral("reader"));
    m_admin = account(QStringLiteral("admin"));
    // The admin's token was issued before this call and is used for moderation later, so the new
    // level has to count for a session that is already open. Level 2 may moderate; the held-topic
    // test shows that level 1 may not.
    QCOMPARE(m_api
                 .post(QStringLiteral("/test/admin-level"),
                     QJsonObject { { QStringLiteral("email"), m_admin.email },
                         { QStringLiteral("admin_level"), 2 } })
                 .status,
        200);
}

// QVERIFY returns from a void function and cannot be used in one that returns a value, so a failed
// registration is only logged. The caller then gets an account with an empty id.
TestAccount ForumRoutesTest::account(const QString &name)
{
    const TestAccount made
        = m_api.registerAccount(QStringLiteral("%1%2@forum.test").arg(name).arg(++m_accounts));
    if (made.id.isEmpty())
        qWarning("could not register %s", qPrintable(name));
    return made;
}

// Any status but 201 is logged, and the reply's object is handed back all the same. Callers notice
// a refusal when the id or field they go on to check is not there. Tests that expect a refusal
// post directly to see the status.
QJsonObject ForumRoutesTest::createTopic(const TestAccount &author, const QJsonObject &body)
{
    const Reply reply = m_api.post(QStringLiteral("/forum/topics"), body, author.accessToken);
    if (reply.status != 201)
        qWarning("topic not created: %d %s", reply.status, qPrintable(reply.detailCode()));
    return reply.object();
}

// Hands back the whole reply and takes any token, because the tests also need the refusals: for a
// user without the level, for an odd status and for an empty change.
Reply ForumRoutesTest::moderate(
    const QString &topicId, const QJsonObject &change, const QString &token)
{
    return m_api.post(QStringLiteral("/forum/topics/%1/moderation").arg(topicId), change, token);
}

void ForumRoutesTest::aTopicIsStoredAsWrittenAndCounted()
{
    // Counted as another user and compared as a difference, so topics that are already in the
    // category do not matter.
    const qint64 before
        = countOf(m_api.get(QStringLiteral("/forum/categories"), m_reader.accessToken),
            QStringLiteral("help"));
    QJsonObject body
        = topicBody(QStringLiteral("  Spaced title "), QString(), QStringLiteral("help"));
    // Tags are tidied where the title is not: " a " is trimmed to "a", "A" is dropped as the same
    // tag in another case, the empty one is dropped and "b" stays, which leaves a and b.
    body.insert(QStringLiteral("tags"),
        QJsonArray {
            QStringLiteral(" a "), QStringLiteral("A"), QStringLiteral(""), QStringLiteral("b") });
    const QJsonObject topic = createTopic(m_author, body);
    // The title keeps its outer spaces, unlike the body of a reply, which the replies test expects
    // to be trimmed.
    QCOMPARE(topic.value(QStringLiteral("title")).toString(), QStringLiteral("  Spaced title "));
    QCOMPARE(topic.value(QStringLiteral("body")).toString(), QString());
    QCOMPARE(topic.value(QStringLiteral("author_id")).toString(), m_author.id);
    QCOMPARE(topic.value(QStringLiteral("tags")).toArray(),
        (QJsonArray { QStringLiteral("a"), QStringLiteral("b") }));
    // A body with no link and no held word is published straight away, so the reader can find it
    // in the checks below.
    QCOMPARE(topic.value(QStringLiteral("moderation_status")).toString(), QStringLiteral("ready"));
    QCOMPARE(topic.value(QStringLiteral("post_count")).toInteger(), 0);
    QVERIFY(topic.value(QStringLiteral("created_at")).isString());

    const QString id = topic.value(QStringLiteral("id")).toString();
    QVERIFY(idsOf(m_api.get(QStringLiteral("/forum/topics?category=help"), m_reader.accessToken))
                .contains(id));
    QCOMPARE(countOf(m_api.get(QStringLiteral("/forum/categories"), m_reader.accessToken),
                 QStringLiteral("help")),
        before + 1);
    // An empty title is the author's choice, as the client sends it.
    QVERIFY(!createTopic(m_author, topicBody(QString()))
                 .value(QStringLiteral("id"))
                 .toString()
                 .isEmpty());
}

void ForumRoutesTest::newTopicsAreChecked_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("refusal");
    // Each row departs from this valid body in one field, so the refusal can only be about that
    // field.
    const QJsonObject valid = topicBody(QStringLiteral("Title"));
    const auto row = [](const char *name, const QJsonObject &body, const char *refusal) {
        QTest::newRow(name) << body << QString::fromLatin1(refusal);
    };
    QJsonObject untitled = valid;
    untitled.remove(QStringLiteral("title"));
    row("no title", untitled, "invalid_title");
    // A title of the wrong type gets the same code as no title at all, while one that is too long
    // has a code of its own.
    row("title not text", with(valid, QStringLiteral("title"), 5), "invalid_title");
    row("title too long", with(valid, QStringLiteral("title"), QString(201, QLatin1Char('t'))),
        "title_too_long");
    row("body too long", with(valid, QStringLiteral("body"), QString(20001, QLatin1Char('b'))),
        "body_too_long");
    row("unknown category", with(valid, QStringLiteral("category"), QStringLiteral("nothing")),
        "unknown_category");
    // "all" is a value of the list's category filter, as in the session test's "category=all", and
    // not a place where a topic can be put.
    row("all is no category", with(valid, QStringLiteral("category"), QStringLiteral("all")),
        "unknown_category");
    row("tag not text", with(valid, QStringLiteral("tags"), QJsonArray { 1 }), "invalid_tags");
    row("tags not a list", with(valid, QStringLiteral("tags"), QStringLiteral("a,b")),
        "invalid_tags");
    // The tags t0 to t8 all differ, so dropping duplicates cannot bring the nine down to a number
    // that is allowed.
    QJsonArray nine;
    for (int i = 0; i < 9; ++i)
        nine.append(QStringLiteral("t%1").arg(i));
    row("nine tags", with(valid, QStringLiteral("tags"), nine), "too_many_tags");
    row("long tag",
        with(valid, QStringLiteral("tags"), QJsonArray { QString(41, QLatin1Char('x')) }),
        "tag_too_long");
    row("odd language", with(valid, QStringLiteral("language"), QStringLiteral("en us")),
        "invalid_language");
}

void ForumRoutesTest::newTopicsAreChecked()
{
    QFETCH(QJsonObject, body);
    QFETCH(QString, refusal);
    // Listed as the author, who would also see a topic of theirs that was held. A refused body
    // that was stored anyway would therefore show up in the comparison below, published or not.
    const Reply before = m_api.get(QStringLiteral("/forum/topics"), m_author.accessToken);
    const Reply reply = m_api.post(QStringLiteral("/forum/topics"), body, m_author.accessToken);
    QCOMPARE(reply.status, 422);
    QCOMPARE(reply.detailCode(), refusal);
    QCOMPARE(
        idsOf(m_api.get(QStringLiteral("/forum/topics"), m_author.accessToken)), idsOf(before));
}

void ForumRoutesTest::repliesAreCountedInOrderAndLockedTopicsRefuseThem()
{
    const QString id = createTopic(m_author, topicBody(QStringLiteral("Replies")))
                           .value(QStringLiteral("id"))
                           .toString();
    const QString path = QStringLiteral("/forum/topics/%1/posts").arg(id);
    const QJsonObject reply { { QStringLiteral("body"), QStringLiteral("  First  ") },
        { QStringLiteral("language"), QStringLiteral("ru") } };
    const Reply first = m_api.post(path, reply, m_reader.accessToken);
    QCOMPARE(first.status, 201);
    // The reply was sent as "  First  ", so its body is stored trimmed.
    QCOMPARE(first.object().value(QStringLiteral("body")).toString(), QStringLiteral("First"));
    QCOMPARE(first.object().value(QStringLiteral("topic_id")).toString(), id);
    QCOMPARE(first.object().value(QStringLiteral("language")).toString(), QStringLiteral("ru"));
    const QString firstId = first.object().value(QStringLiteral("id")).toString();
    // Built from the first reply, so the language is still "ru"; the body is replaced and the id
    // of the answered post added.
    const Reply second = m_api.post(path,
        with(with(reply, QStringLiteral("body"), QStringLiteral("Second")),
            QStringLiteral("reply_to_post_id"), firstId),
        m_author.accessToken);
    QCOMPARE(second.status, 201);
    QCOMPARE(second.object().value(QStringLiteral("reply_to_post_id")).toString(), firstId);

    const Reply listed = m_api.get(path, m_reader.accessToken);
    QCOMPARE(listed.status, 200);
    // Replies are listed oldest first, while the topic list below puts the latest activity first.
    QCOMPARE(idsOf(listed),
        (QStringList { firstId, second.object().value(QStringLiteral("id")).toString() }));
    const Reply topics = m_api.get(QStringLiteral("/forum/topics"), m_reader.accessToken);
    const QJsonObject topic = topics.array().first().toObject();
    QCOMPARE(topic.value(QStringLiteral("id")).toString(), id); // the latest activity leads
    QCOMPARE(topic.value(QStringLiteral("post_count")).toInteger(), 2);
    QVERIFY(topic.value(QStringLiteral("last_post_at")).isString());

    // Spaces alone are trimmed to nothing and count as an empty body. The last case names a post
    // that does not exist in this topic. std::pair turns the literals into plain pointers, which
    // gives the three entries one type despite their different lengths and lets them share a list.
    for (const auto &[body, refusal] :
        { std::pair(with(reply, QStringLiteral("body"), QStringLiteral("   ")), "empty_body"),
            std::pair(with(reply, QStringLiteral("body"), QString(10001, QLatin1Char('r'))),
                "body_too_long"),
            std::pair(with(reply, QStringLiteral("reply_to_post_id"), QStringLiteral("elsewhere")),
                "invalid_reply_to_post_id") }) {
        const Reply refused = m_api.post(path, body, m_reader.accessToken);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.detailCode(), QString::fromLatin1(refusal));
    }

    QCOMPARE(moderate(id, { { QStringLiteral("locked"), true } }, m_admin.accessToken).status, 200);
    // The same body was accepted with 201 above, so the lock is the only reason left for a
    // refusal. It binds the topic's own author too, and it answers 409, where a faulty body gets
    // 422.
    const Reply locked = m_api.post(path, reply, m_author.accessToken);
    QCOMPARE(locked.status, 409);
    QCOMPARE(locked.detailCode(), QStringLiteral("topic_locked"));
    // Still the first two replies: neither the three faulty bodies nor the one sent to the locked
    // topic left anything behind.
    QCOMPARE(m_api.get(path, m_reader.accessToken).array().size(), 2);
}

void ForumRoutesTest::reactionsCountOncePerUserAndKind()
{
    const QString id = createTopic(m_author, topicBody(QStringLiteral("Reactions")))
                           .value(QStringLiteral("id"))
                           .toString();
    const auto react = [&](const TestAccount &user, const QString &kind) {
        return m_api.post(QStringLiteral("/forum/reactions"),
            with(target(QStringLiteral("topic"), id), QStringLiteral("reaction"), kind),
            user.accessToken);
    };
    const auto counts = [](const Reply &reply) {
        return reply.object().value(QStringLiteral("reaction_counts")).toObject();
    };
    // The steps run as follows: the reader's "useful" gives 1, the same again leaves 1, the
    // author's makes 2, and the reader's "funny" is counted beside it. One user can thus hold
    // several kinds on a topic, but each kind once.
    QCOMPARE(counts(react(m_reader, QStringLiteral("useful"))),
        (QJsonObject { { QStringLiteral("useful"), 1 } }));
    QCOMPARE(counts(react(m_reader, QStringLiteral("useful"))),
        (QJsonObject { { QStringLiteral("useful"), 1 } }));
    QCOMPARE(counts(react(m_author, QStringLiteral("useful"))),
        (QJsonObject { { QStringLiteral("useful"), 2 } }));
    QCOMPARE(counts(react(m_reader, QStringLiteral("funny"))),
        (QJsonObject { { QStringLiteral("useful"), 2 }, { QStringLiteral("funny"), 1 } }));
    const Reply unknownKind = react(m_reader, QStringLiteral("angry"));
    QCOMPARE(unknownKind.status, 422);
    QCOMPARE(unknownKind.detailCode(), QStringLiteral("invalid_reaction"));
    // The list has to show the same counts as the last accepted reaction, so the refused "angry"
    // has left no trace.
    const Reply listed = m_api.get(QStringLiteral("/forum/topics"), m_author.accessToken);
    QCOMPARE(listed.array().first().toObject().value(QStringLiteral("reaction_counts")).toObject(),
        (QJsonObject { { QStringLiteral("useful"), 2 }, { QStringLiteral("funny"), 1 } }));

    // A reply takes reactions of its own.
    const QString postId = m_api
                               .post(QStringLiteral("/forum/topics/%1/posts").arg(id),
                                   QJsonObject { { QStringLiteral("body"), QStringLiteral("Hi") } },
                                   m_author.accessToken)
                               .object()
                               .value(QStringLiteral("id"))
                               .toString();
    // The reply starts from nothing: its answer holds one "thanks" and none of the topic's
    // "useful" or "funny".
    const Reply onPost = m_api.post(QStringLiteral("/forum/reactions"),
        with(target(QStringLiteral("post"), postId), QStringLiteral("reaction"),
            QStringLiteral("thanks")),
        m_reader.accessToken);
    QCOMPARE(counts(onPost), (QJsonObject { { QStringLiteral("thanks"), 1 } }));
    // A listed reply carries its counts under "reactions", while a listed topic and the answer to
    // a reaction use "reaction_counts".
    QCOMPARE(m_api.get(QStringLiteral("/forum/topics/%1/posts").arg(id), m_reader.accessToken)
                 .array()
                 .first()
                 .toObject()
                 .value(QStringLiteral("reactions"))
                 .toObject(),
        (QJsonObject { { QStringLiteral("thanks"), 1 } }));
    // The id is that of a real topic, so the refusal is about the type "user" and not about an id
    // that was not found.
    const Reply badType = m_api.post(QStringLiteral("/forum/reactions"),
        with(target(QStringLiteral("user"), id), QStringLiteral("reaction"),
            QStringLiteral("useful")),
        m_reader.accessToken);
    QCOMPARE(badType.detailCode(), QStringLiteral("invalid_target_type"));
}

void ForumRoutesTest::followsAndReportsCountOncePerUser()
{
    const QString id = createTopic(m_author, topicBody(QStringLiteral("Follows")))
                           .value(QStringLiteral("id"))
                           .toString();
    const QString subscribe = QStringLiteral("/forum/topics/%1/subscribe").arg(id);
    // A refusal comes back as its negative status, such as -422, which cannot be mistaken for a
    // count. The flag is a QJsonValue so that a test can also send something that is not a
    // boolean.
    const auto follow = [&](const TestAccount &user, const QJsonValue &subscribed) {
        const Reply reply = m_api.post(subscribe,
            QJsonObject { { QStringLiteral("subscribed"), subscribed } }, user.accessToken);
        return reply.status == 200
            ? reply.object().value(QStringLiteral("subscription_count")).toInteger()
            : -reply.status;
    };
    // Following twice counts once and leaving twice takes away once: 1, 1, 2 with the author, then
    // 1 and 1 again when the reader leaves. The author's follow is the one that remains in the
    // list below.
    QCOMPARE(follow(m_reader, true), 1);
    QCOMPARE(follow(m_reader, true), 1);
    QCOMPARE(follow(m_author, true), 2);
    QCOMPARE(follow(m_reader, false), 1);
    QCOMPARE(follow(m_reader, false), 1);
    QCOMPARE(follow(m_reader, QStringLiteral("yes")), -422);

    const auto report = [&](const TestAccount &user, const QString &reason) {
        return m_api.post(QStringLiteral("/forum/reports"),
            with(target(QStringLiteral("topic"), id), QStringLiteral("reason"), reason),
            user.accessToken);
    };
    const auto reports = [](const Reply &reply) {
        return reply.object().value(QStringLiteral("report_count")).toInteger();
    };
    QCOMPARE(reports(report(m_reader, QStringLiteral("Reported from Velunt client"))), 1);
    QCOMPARE(reports(report(m_reader, QStringLiteral("again"))), 1);
    // An empty reason is accepted. The reader's second report, with another reason, did not raise
    // the count, so this one from a second user makes it 2.
    QCOMPARE(reports(report(m_author, QString())), 2);
    // Sent by the admin, who has not reported this topic before. Had the overlong report been
    // counted, the list below would show 3 and not 2.
    QCOMPARE(report(m_admin, QString(501, QLatin1Char('r'))).detailCode(),
        QStringLiteral("reason_too_long"));
    const QJsonObject listed = m_api.get(QStringLiteral("/forum/topics"), m_reader.accessToken)
                                   .array()
                                   .first()
                                   .toObject();
    QCOMPARE(listed.value(QStringLiteral("subscription_count")).toInteger(), 1);
    QCOMPARE(listed.value(QStringLiteral("report_count")).toInteger(), 2);
}

void ForumRoutesTest::aHeldTopicShowsOnlyToItsAuthorUntilApproved()
{
    // A new account is needed, because an author with a published topic may post links at once, as
    // the end of this test shows. The shared author already has such topics.
    const TestAccount newcomer = account(QStringLiteral("newcomer"));
    const qint64 before
        = countOf(m_api.get(QStringLiteral("/forum/categories"), m_reader.accessToken),
            QStringLiteral("books"));
    // The link in the body is what gets this topic held. The word "Unusual" in the title gives the
    // searches below something to find.
    const QJsonObject held = createTopic(newcomer,
        topicBody(QStringLiteral("Unusual reader"),
            QStringLiteral("Get it at https://example.test/x"), QStringLiteral("books")));
    QCOMPARE(held.value(QStringLiteral("moderation_status")).toString(), QStringLiteral("review"));
    const QString id = held.value(QStringLiteral("id")).toString();
    const QString topicPath = QStringLiteral("/forum/topics/%1").arg(id);

    // Its author sees it everywhere, its count included.
    QVERIFY(idsOf(m_api.get(QStringLiteral("/forum/topics"), newcomer.accessToken)).contains(id));
    QVERIFY(idsOf(m_api.get(QStringLiteral("/forum/topics?q=unusual"), newcomer.accessToken))
                .contains(id));
    // The author's own count includes the held topic, while the reader's, checked below, stays at
    // the number taken before.
    QCOMPARE(countOf(m_api.get(QStringLiteral("/forum/categories"), newcomer.accessToken),
                 QStringLiteral("books")),
        before + 1);
    QCOMPARE(m_api.get(topicPath + QStringLiteral("/posts"), newcomer.accessToken).status, 200);

    // To another user, with its id in hand, it does not exist.
    const QString other = m_reader.accessToken;
    QVERIFY(!idsOf(m_api.get(QStringLiteral("/forum/topics"), other)).contains(id));
    QVERIFY(!idsOf(m_api.get(QStringLiteral("/forum/topics?q=unusual"), other)).contains(id));
    QCOMPARE(
        countOf(m_api.get(QStringLiteral("/forum/categories"), other), QStringLiteral("books")),
        before);
    // The requests are sent while this list is being built, and the loop below only compares the
    // answers. Each is a 404 and not a 403, so the answer does not give away that the topic
    // exists. Routes with the topic in their path say "topic_not_found", those with it in the body
    // "target_not_found".
    const QList<std::pair<Reply, const char *>> refused {
        { m_api.get(topicPath + QStringLiteral("/posts"), other), "topic_not_found" },
        { m_api.post(topicPath + QStringLiteral("/posts"),
              QJsonObject { { QStringLiteral("body"), QStringLiteral("hi") } }, other),
            "topic_not_found" },
        { m_api.post(topicPath + QStringLiteral("/subscribe"), QJsonObject {}, other),
            "topic_not_found" },
        { m_api.post(QStringLiteral("/forum/reactions"),
              with(target(QStringLiteral("topic"), id), QStringLiteral("reaction"),
                  QStringLiteral("useful")),
              other),
            "target_not_found" },
        { m_api.post(QStringLiteral("/forum/reports"), target(QStringLiteral("topic"), id), other),
            "target_not_found" },
    };
    for (const auto &[reply, code] : refused) {
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.detailCode(), QString::fromLatin1(code));
    }
    // Its replies are as hidden as the topic.
    const QString postId
        = m_api
              .post(topicPath + QStringLiteral("/posts"),
                  QJsonObject { { QStringLiteral("body"), QStringLiteral("Mine") } },
                  newcomer.accessToken)
              .object()
              .value(QStringLiteral("id"))
              .toString();
    // The reader holds the real id of a reply, but the reply belongs to a held topic, so it
    // answers like one that does not exist.
    QCOMPARE(
        m_api.post(QStringLiteral("/forum/reports"), target(QStringLiteral("post"), postId), other)
            .status,
        404);

    // Staff below the operations level cannot approve it, nor can its author.
    const TestAccount staff = account(QStringLiteral("staff"));
    QCOMPARE(m_api
                 .post(QStringLiteral("/test/admin-level"),
                     QJsonObject { { QStringLiteral("email"), staff.email },
                         { QStringLiteral("admin_level"), 1 } })
                 .status,
        200);
    const QJsonObject approve { { QStringLiteral("moderation_status"), QStringLiteral("ready") } };
    // These refusals have to come before the approval below, while the topic is still held. They
    // are 403 and not 404: what these two accounts lack is the level.
    QCOMPARE(moderate(id, approve, staff.accessToken).status, 403);
    QCOMPARE(moderate(id, approve, newcomer.accessToken).status, 403);
    QCOMPARE(moderate(id, { { QStringLiteral("moderation_status"), QStringLiteral("gone") } },
                 m_admin.accessToken)
                 .detailCode(),
        QStringLiteral("invalid_moderation_status"));
    // A change that names no field is refused, so an empty request cannot pass for a successful
    // one.
    QCOMPARE(
        moderate(id, {}, m_admin.accessToken).detailCode(), QStringLiteral("nothing_to_change"));
    const Reply approved = moderate(id, approve, m_admin.accessToken);
    QCOMPARE(approved.status, 200);
    QCOMPARE(approved.object().value(QStringLiteral("moderation_status")).toString(),
        QStringLiteral("ready"));
    // The same search by the same user found nothing above, so the approval alone made the topic
    // visible.
    QVERIFY(idsOf(m_api.get(QStringLiteral("/forum/topics?q=unusual"), other)).contains(id));
    QCOMPARE(m_api.get(topicPath + QStringLiteral("/posts"), other).status, 200);

    // With a published topic behind it, the author's next link goes out at once.
    QCOMPARE(createTopic(newcomer,
                 topicBody(QStringLiteral("Another link"), QStringLiteral("www.example.test")))
                 .value(QStringLiteral("moderation_status"))
                 .toString(),
        QStringLiteral("ready"));
}

void ForumRoutesTest::heldWordsHoldEvenAPublishedAuthor()
{
    // The held word stands once in the title, once in the body and once in a tag, so all three are
    // searched. The first is written in capitals and the second in Cyrillic. The author has
    // published topics already, which lets links through but not these words.
    for (const QJsonObject &body : { topicBody(QStringLiteral("Best CASINO bonus")),
             topicBody(QStringLiteral("Вопрос"), QStringLiteral("Лучшее казино")),
             with(topicBody(QStringLiteral("Tagged")), QStringLiteral("tags"),
                 QJsonArray { QStringLiteral("jackpot") }) }) {
        QCOMPARE(createTopic(m_author, body).value(QStringLiteral("moderation_status")).toString(),
            QStringLiteral("review"));
    }
    // A held word inside another word holds nothing.
    QCOMPARE(createTopic(m_author, topicBody(QStringLiteral("Casinos of old Monaco, a history")))
                 .value(QStringLiteral("moderation_status"))
                 .toString(),
        QStringLiteral("ready"));
}

void ForumRoutesTest::unknownIdsAreNotFound()
{
    // A live session and, for replies and reactions, a body in the accepted form, so that the
    // unknown id is what the 404 answers.
    const QString token = m_reader.accessToken;
    QCOMPARE(m_api.get(QStringLiteral("/forum/topics/none/posts"), token).status, 404);
    QCOMPARE(m_api
                 .post(QStringLiteral("/forum/topics/none/posts"),
                     QJsonObject { { QStringLiteral("body"), QStringLiteral("x") } }, token)
                 .status,
        404);
    QCOMPARE(
        m_api.post(QStringLiteral("/forum/topics/none/subscribe"), QJsonObject {}, token).status,
        404);
    for (const QString &type : { QStringLiteral("topic"), QStringLiteral("post") }) {
        QCOMPARE(m_api
                     .post(QStringLiteral("/forum/reactions"),
                         with(target(type, QStringLiteral("none")), QStringLiteral("reaction"),
                             QStringLiteral("useful")),
                         token)
                     .status,
            404);
        QCOMPARE(
            m_api
                .post(QStringLiteral("/forum/reports"), target(type, QStringLiteral("none")), token)
                .status,
            404);
    }
    // Sent as the admin, because an account without the level is refused with 403 for that alone.
    QCOMPARE(moderate(QStringLiteral("none"), { { QStringLiteral("pinned"), true } },
                 m_admin.accessToken)
                 .status,
        404);
}

void ForumRoutesTest::oversizeBodiesAreRefusedBeforeTheyAreRead()
{
    for (const QByteArray &path :
        { QByteArray("/api/forum/topics"), QByteArray("/api/forum/reactions") }) {
        // A raw socket is used so that the head can go out without the body it announces. The path
        // is written in full, with /api, since the client's base URL plays no part here.
        const int fd = connectLoopback(m_server.port());
        QVERIFY(fd >= 0);
        // Only the head goes out: the answer must not wait for the body.
        QVERIFY(sendAll(fd,
            requestHead("POST", path,
                "Authorization: Bearer " + m_author.accessToken.toLatin1()
                    + "\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(2 * 1024 * 1024) + "\r\n")));
        // The head announces 2 * 1024 * 1024 = 2097152 bytes and none of them follow. A server
        // that waited for them would not answer, so the 413 has to rest on the declared length.
        // The token is live, so the session is not the reason.
        const RawReply reply = readReply(fd);
        ::close(fd);
        QCOMPARE(reply.status, 413);
        QVERIFY(reply.body.contains("request_too_large"));
    }
}

void ForumRoutesTest::everyRouteNeedsALiveSession()
{
    // An account of its own, because signing out ends its session for good and the shared accounts
    // are needed with live ones. Its topic is created first, so the paths below hold a real id,
    // and one that belongs to the caller.
    const TestAccount ended = account(QStringLiteral("ended"));
    const QString id = createTopic(ended, topicBody(QStringLiteral("Mine")))
                           .value(QStringLiteral("id"))
                           .toString();
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, ended.accessToken).status, 200);
    const QList<std::pair<QByteArray, QString>> routes {
        { "GET", QStringLiteral("/forum/categories") },
        { "GET", QStringLiteral("/forum/topics") },
        { "GET", QStringLiteral("/forum/topics?category=all&q=mine") },
        { "POST", QStringLiteral("/forum/topics") },
        { "GET", QStringLiteral("/forum/topics/%1/posts").arg(id) },
        { "POST", QStringLiteral("/forum/topics/%1/posts").arg(id) },
        { "POST", QStringLiteral("/forum/topics/%1/subscribe").arg(id) },
        { "POST", QStringLiteral("/forum/reactions") },
        { "POST", QStringLiteral("/forum/reports") },
        { "POST", QStringLiteral("/forum/topics/%1/moderation").arg(id) },
    };
    for (const auto &[method, path] : routes) {
        // Each route is tried with no token and with that of the signed-out session, and both have
        // to get the same answer.
        for (const QString &token : { QString(), ended.accessToken }) {
            // Every POST carries a topic's body, which does not suit the routes for replies,
            // reactions or reports. The answer must still be 401 and not 422, so the session is
            // checked before the body; for moderation it is also checked before the level, which
            // would give 403.
            const Reply reply = m_api.send(method, path,
                method == "POST" ? QJsonDocument(topicBody(QStringLiteral("x"))).toJson()
                                 : QByteArray(),
                bearer(token));
            // The message names the method and path, since the failing line alone would not tell
            // which route of the loop let the request through.
            QVERIFY2(reply.status == 401, (method + ' ' + path.toUtf8()).constData());
            QCOMPARE(reply.detailCode(), QStringLiteral("not_authenticated"));
        }
    }
}

QTEST_MAIN(ForumRoutesTest)
#include "tst_forum.moc"
