// The lists of the exchange, the books and the forum over rows that no route
// writes yet: the rows go into the server's database directly, the answers come
// over loopback HTTP, so their order, filters and JSON forms are the server's own.
#include "server/server_client.h"
#include "server/server_rows.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

// Rows as the released schema keeps them; {a} and {b} stand for the two accounts.
// p2 and p3 share a time, as do t3 and t4: the later row comes first.
const char *const fixtureRows = R"(
INSERT INTO exchange_posts VALUES ('p1', '{a}', 'as1', 'First', 'd1', 'book', 3, 2, 1, '["x","Тег"]', 'en', 100);
INSERT INTO exchange_posts VALUES ('p2', '{b}', 'as2', 'Second', '', 'video', 0, 0, 0, 'not json', 'und', 200);
INSERT INTO exchange_posts VALUES ('p3', '{a}', 'as3', 'Third', 'd3', 'music', 1, 1, 0, '[]', 'ru', 200);
INSERT INTO exchange_posts VALUES ('p4', '{a}', 'as4', 'Fourth', 'd4', 'photo', 9, 0, 5, '[1,true]', 'de', 50);
INSERT INTO books VALUES ('b1', '{a}', 'as1', 'One', 'Auth', 10, 'en', 'p5', '{"size":14}', 1, 300);
INSERT INTO books VALUES ('b2', '{a}', 'as2', 'Two', '', 0, 'und', '', 'broken', 0, 300);
INSERT INTO books VALUES ('b3', '{b}', 'as3', 'Three', 'X', 50, 'ru', 'c2', '{}', 0, 100);
INSERT INTO books VALUES ('b4', '{a}', 'as4', 'Four', 'Y', 100, 'fr', 'end', '[1,2]', 1, 400);
INSERT INTO forum_topics VALUES ('t1', '{a}', 'general', 'Hello world', 'Body one', '["greeting"]', 'en', 'open', 'ready', '{"useful":2}', 3, 1, 0, 10, 0, 0, 100, 500);
INSERT INTO forum_topics VALUES ('t2', '{b}', 'help', 'Помощь нужна', 'ПРИВЕТ всем', '["вопрос"]', 'ru', 'open', 'ready', '{}', 0, 0, 1, 2, 1, 0, 50, NULL);
INSERT INTO forum_topics VALUES ('t3', '{a}', 'books', 'Reading list', 'my books', '["Books","Привет"]', 'en', 'closed', 'hidden', 'bad', 5, 2, 0, 7, 0, 1, 300, NULL);
INSERT INTO forum_topics VALUES ('t4', '{b}', 'general', 'Another', 'text', '[]', 'und', 'open', 'ready', '{}', 1, 0, 0, 0, 0, 0, 300, NULL);
INSERT INTO forum_topics VALUES ('t5', '{a}', 'exchange', 'Trade', 'swap HELLO', 'null', 'en', 'open', 'ready', '{}', 0, 0, 0, 0, 1, 1, 10, 20)
)";

// Puts the ids in answer order into one string, so a single comparison checks order, filter and
// row count together. An empty array gives an empty string, which equals the QString() some filter
// rows expect.
QString idsOf(const Reply &reply)
{
    QStringList ids;
    for (const QJsonValue &row : reply.array())
        ids.append(row.toObject().value(QStringLiteral("id")).toString());
    return ids.join(QLatin1Char(','));
}

// Gives the first row with this id, or an empty object when none has it. A missing row then fails
// the comparison that follows, because an undefined value equals neither an empty array nor null.
QJsonObject rowWithId(const Reply &reply, const QString &id)
{
    for (const QJsonValue &row : reply.array()) {
        if (row.toObject().value(QStringLiteral("id")).toString() == id)
            return row.toObject();
    }
    return {};
}

// An object written as JSON text, with "{a}" standing for the account id.
QJsonObject json(const char *text, const QString &accountId = {})
{
    // The id is filled in while this is still text, before parsing. Text that doesn't parse gives
    // an empty object, so a typing mistake in an expected row shows up as a mismatch.
    QString filled = QString::fromUtf8(text);
    filled.replace(QStringLiteral("{a}"), accountId);
    return QJsonDocument::fromJson(filled.toUtf8()).object();
}

} // namespace

// The rows go in once, in initTestCase, and the test slots after it only read them, so they don't
// depend on each other's order. A new test that writes would change the lists the others expect.
class ContentListsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exchangeFeedIsEveryPostNewestFirst();
    void booksAreTheCallersOwnMostRecentFirst();
    void categoriesCountTheirTopics();
    void topicFilters_data();
    void topicFilters();
    void topicsKeepTheirStoredFields();

private:
    // Runs statements on the server's own database file beside the running server.
    void insertRows(const QStringList &statements);

    DevServerProcess m_server;
    ApiClient m_api;
    // The account behind {a} in the rows; m_other is the one behind {b}.
    TestAccount m_reader;
    TestAccount m_other;
};

// The order matters: the address is known once the server runs, and the rows need the account ids
// that registration returns. If a check fails here, Qt Test skips the test slots.
void ContentListsTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_reader = m_api.registerAccount(QStringLiteral("reader@content.test"));
    m_other = m_api.registerAccount(QStringLiteral("other@content.test"));
    QVERIFY(!m_reader.id.isEmpty() && !m_other.id.isEmpty());
    QString rows = QString::fromUtf8(fixtureRows);
    rows.replace(QStringLiteral("{a}"), m_reader.id).replace(QStringLiteral("{b}"), m_other.id);
    // The statements are cut at a semicolon followed by a line break. Trimming removes the breaks
    // around the raw string, and the last row has no semicolon, so the 13 rows give 13 statements
    // and no empty one.
    insertRows(rows.trimmed().split(QStringLiteral(";\n")));
}

void ContentListsTest::insertRows(const QStringList &statements)
{
    // Stops at the first statement that fails and prints its error. QVERIFY2 returns from this
    // helper only, so the caller would carry on; that is harmless while this is its last call.
    for (const QString &statement : statements) {
        const QString error = insertServerRows(m_server.dataDir(), statement, { {} });
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void ContentListsTest::exchangeFeedIsEveryPostNewestFirst()
{
    // Read as the account that owns only p2, so the other three posts show that the feed isn't
    // limited to the caller.
    const Reply feed = m_api.get(QStringLiteral("/exchange"), m_other.accessToken);
    QCOMPARE(feed.status, 200);
    // The times are 200 for p3 and p2, 100 for p1 and 50 for p4; the tie goes to p3, inserted
    // after p2.
    QCOMPARE(idsOf(feed), QStringLiteral("p3,p2,p1,p4"));
    // The whole object is compared, so an extra or missing field fails too. The stored 100 seconds
    // become one minute forty after the epoch, and the tags text becomes an array.
    QCOMPARE(rowWithId(feed, QStringLiteral("p1")),
        json(R"({"id": "p1", "author_id": "{a}", "asset_id": "as1", "title": "First",
                 "description": "d1", "file_type": "book", "views": 3, "likes": 2,
                 "dislikes": 1, "tags": ["x", "Тег"], "language": "en",
                 "created_at": "1970-01-01T00:01:40Z"})",
            m_reader.id));
    // A damaged JSON column reads as empty instead of failing the feed.
    QCOMPARE(rowWithId(feed, QStringLiteral("p2")).value(QStringLiteral("tags")), QJsonArray());
}

void ContentListsTest::booksAreTheCallersOwnMostRecentFirst()
{
    const Reply mine = m_api.get(QStringLiteral("/books"), m_reader.accessToken);
    QCOMPARE(mine.status, 200);
    // b4 has time 400; b2 and b1 share 300, so the later row leads. b3 belongs to the other
    // account.
    QCOMPARE(idsOf(mine), QStringLiteral("b4,b2,b1"));
    // The stored 1 becomes true and the settings text becomes an object. The owner and the time
    // are not part of the answer.
    QCOMPARE(rowWithId(mine, QStringLiteral("b1")),
        json(R"({"id": "b1", "asset_id": "as1", "title": "One", "author": "Auth",
                 "progress_percent": 10, "language": "en", "last_position": "p5",
                 "reader_settings": {"size": 14}, "offline_available": true})"));
    // '[1,2]' is valid JSON but not an object, so it reads as empty settings just as damaged text
    // would.
    QCOMPARE(rowWithId(mine, QStringLiteral("b4")).value(QStringLiteral("reader_settings")),
        QJsonObject());
    QCOMPARE(idsOf(m_api.get(QStringLiteral("/books"), m_other.accessToken)), QStringLiteral("b3"));
}

void ContentListsTest::categoriesCountTheirTopics()
{
    const Reply categories = m_api.get(QStringLiteral("/forum/categories"), m_reader.accessToken);
    QCOMPARE(categories.status, 200);
    QCOMPARE(idsOf(categories), QStringLiteral("general,help,books,exchange"));
    QStringList counts;
    for (const QJsonValue &category : categories.array())
        counts.append(
            QString::number(category.toObject().value(QStringLiteral("topic_count")).toInteger()));
    // t1 and t4 are in general, the other three categories have one topic each. t3 counts although
    // it is closed and hidden.
    QCOMPARE(counts.join(QLatin1Char(',')), QStringLiteral("2,1,1,1"));
}

void ContentListsTest::topicFilters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("ids");
    // Pinned first, then the latest post (or the creation) first.
    const QString all = QStringLiteral("t2,t5,t1,t4,t3");
    const auto row = [](const char *name, const char *query, const QString &ids) {
        QTest::newRow(name) << QString::fromUtf8(query) << ids;
    };
    // t2 and t5 are pinned, with times 50 and 20. Then come t1 at 500 and the tie at 300, where t4
    // was inserted after t3. A topic without a last post, such as t2, is placed by its creation
    // time.
    row("none", "", all);
    row("empty category", "?category=", all);
    row("all categories", "?category=all", all);
    row("all categories with a query", "?category=all&q=hello", QStringLiteral("t5,t1"));
    row("one category", "?category=general", QStringLiteral("t1,t4"));
    // A category that doesn't exist is an empty list with status 200, not an error.
    row("unknown category", "?category=nothing", QString());
    row("title or body, any case", "?q=hello", QStringLiteral("t5,t1"));
    // Needs case folding beyond ASCII: t2 has the word in capitals in its body, t3 with a capital
    // first letter in a tag.
    row("cyrillic in body and tag", "?q=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82",
        QStringLiteral("t2,t3"));
    row("tag", "?q=GREETING", QStringLiteral("t1"));
    row("blanks around the query", "?q=+hello+", QStringLiteral("t5,t1"));
    // A query word matches words that start with it: "o" finds "one", not "world".
    row("category and query", "?category=general&q=o", QStringLiteral("t1"));
    row("no match", "?q=zzz", QString());
}

void ContentListsTest::topicFilters()
{
    QFETCH(QString, query);
    QFETCH(QString, ids);
    const Reply topics = m_api.get(QStringLiteral("/forum/topics") + query, m_reader.accessToken);
    QCOMPARE(topics.status, 200);
    QCOMPARE(idsOf(topics), ids);
}

void ContentListsTest::topicsKeepTheirStoredFields()
{
    const Reply topics = m_api.get(QStringLiteral("/forum/topics"), m_reader.accessToken);
    // The stored 0 of pinned and locked becomes false, and 500 seconds become eight minutes
    // twenty.
    QCOMPARE(rowWithId(topics, QStringLiteral("t1")),
        json(R"({"id": "t1", "author_id": "{a}", "category": "general", "title": "Hello world",
                 "body": "Body one", "tags": ["greeting"], "language": "en", "status": "open",
                 "moderation_status": "ready", "reaction_counts": {"useful": 2},
                 "post_count": 3, "subscription_count": 1, "report_count": 0,
                 "view_count": 10, "pinned": false, "locked": false,
                 "created_at": "1970-01-01T00:01:40Z", "last_post_at": "1970-01-01T00:08:20Z"})",
            m_reader.id));
    // t3 covers the other forms: a NULL time must be present as null rather than left out, the
    // damaged counts read as an empty object, and 1 reads as true.
    const QJsonObject reading = rowWithId(topics, QStringLiteral("t3"));
    QCOMPARE(reading.value(QStringLiteral("last_post_at")), QJsonValue(QJsonValue::Null));
    QCOMPARE(reading.value(QStringLiteral("reaction_counts")), QJsonValue(QJsonObject()));
    QCOMPARE(reading.value(QStringLiteral("locked")), QJsonValue(true));
}

QTEST_MAIN(ContentListsTest)
#include "tst_content_lists.moc"
