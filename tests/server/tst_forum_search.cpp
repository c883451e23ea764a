// The forum's search and the bounds of its lists over loopback HTTP: words
// matched from their start in titles, bodies and tags, without letter case or
// Latin accents, best match first after the pinned topics, inside the chosen
// category; the user's text never read as search syntax; and list answers
// that stop at their size in bytes.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

QStringList titlesOf(const Reply &reply)
{
    QStringList titles;
    for (const QJsonValue &row : reply.array())
        titles.append(row.toObject().value(QStringLiteral("title")).toString());
    return titles;
}

struct Topic
{
    const char *title;
    const char *body;
    const char *category;
    QStringList tags;
};

// Created in this order, so without ranking the last would come first.
const Topic topics[] = {
    { "Garden tools", "what to buy first", "help", {} },
    { "Weekend plans", "mostly the garden, some reading", "help", {} },
    { "Café crème", "Ёлка и ПРИВЕТ", "books", { QStringLiteral("Naïve") } },
    { "Rain sounds", "recorded in the garden", "exchange", { QStringLiteral("garden") } },
    { "Tool library", "lend a garden tool", "help", {} },
};

} // namespace

class ForumSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void searchRanksAndFilters_data();
    void searchRanksAndFilters();
    void pinnedTopicsLeadEvenAWorseMatch();
    void searchTextIsNeverSyntax_data();
    void searchTextIsNeverSyntax();
    void listAnswersStopAtTheirSizeInBytes();

private:
    QString create(const QString &title, const QString &body, const QString &category,
        const QStringList &tags = {});
    Reply search(const QString &query) const;

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    mutable ApiClient m_api;
    TestAccount m_user;
    TestAccount m_admin;
};

void ForumSearchTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_user = m_api.registerAccount(QStringLiteral("searcher@forum.test"));
    m_admin = m_api.registerAccount(QStringLiteral("admin@forum.test"));
    QVERIFY(!m_user.id.isEmpty() && !m_admin.id.isEmpty());
    QCOMPARE(m_api
                 .post(QStringLiteral("/test/admin-level"),
                     QJsonObject { { QStringLiteral("email"), m_admin.email },
                         { QStringLiteral("admin_level"), 2 } })
                 .status,
        200);
    for (const Topic &topic : topics)
        QVERIFY(!create(QString::fromUtf8(topic.title), QString::fromUtf8(topic.body),
            QString::fromLatin1(topic.category), topic.tags)
                     .isEmpty());
}

QString ForumSearchTest::create(
    const QString &title, const QString &body, const QString &category, const QStringList &tags)
{
    return m_api
        .post(QStringLiteral("/forum/topics"),
            QJsonObject { { QStringLiteral("title"), title }, { QStringLiteral("body"), body },
                { QStringLiteral("category"), category },
                { QStringLiteral("tags"), QJsonArray::fromStringList(tags) } },
            m_user.accessToken)
        .object()
        .value(QStringLiteral("id"))
        .toString();
}

Reply ForumSearchTest::search(const QString &query) const
{
    return m_api.get(QStringLiteral("/forum/topics") + query, m_user.accessToken);
}

void ForumSearchTest::searchRanksAndFilters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    const auto row
        = [](const char *name, const char *query, std::initializer_list<const char *> titles) {
              QStringList expected;
              for (const char *title : titles)
                  expected.append(QString::fromUtf8(title));
              QTest::newRow(name) << QString::fromUtf8(query) << expected;
          };
    // A word in the title weighs most, then a tag, then the body.
    row("title before tag before body", "?q=garden",
        { "Garden tools", "Rain sounds", "Tool library", "Weekend plans" });
    row("every word needed, each from its start", "?q=gard+len", { "Tool library" });
    row("inside the chosen category", "?category=help&q=garden",
        { "Garden tools", "Tool library", "Weekend plans" });
    row("all is every category", "?category=all&q=garden",
        { "Garden tools", "Rain sounds", "Tool library", "Weekend plans" });
    row("Latin accents and case aside", "?q=CAFE+creme", { "Café crème" });
    row("an accent typed finds the plain word too", "?q=na%C3%AFve", { "Café crème" });
    row("Cyrillic in any case", "?q=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82", { "Café crème" });
    row("nothing matches", "?q=zebra", {});
    row("the start of a word only", "?q=arden", {});
}

void ForumSearchTest::searchRanksAndFilters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    const Reply reply = search(query);
    QCOMPARE(reply.status, 200);
    QCOMPARE(titlesOf(reply), titles);
}

void ForumSearchTest::pinnedTopicsLeadEvenAWorseMatch()
{
    const QString pinned = create(
        QStringLiteral("Notes"), QStringLiteral("a garden aside"), QStringLiteral("general"));
    QCOMPARE(m_api
                 .post(QStringLiteral("/forum/topics/%1/moderation").arg(pinned),
                     QJsonObject { { QStringLiteral("pinned"), true } }, m_admin.accessToken)
                 .status,
        200);
    QCOMPARE(titlesOf(search(QStringLiteral("?q=garden"))).first(), QStringLiteral("Notes"));
    QCOMPARE(titlesOf(search(QStringLiteral("?category=help&q=garden"))).first(),
        QStringLiteral("Garden tools"));
    QCOMPARE(m_api
                 .post(QStringLiteral("/forum/topics/%1/moderation").arg(pinned),
                     QJsonObject { { QStringLiteral("pinned"), false } }, m_admin.accessToken)
                 .status,
        200);
}

void ForumSearchTest::searchTextIsNeverSyntax_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("found");
    const auto row = [](const char *name, const QString &query, int status, int found) {
        QTest::newRow(name) << query << status << found;
    };
    row("quotes", QStringLiteral("?q=%22garden"), 200, 5);
    row("operators as words", QStringLiteral("?q=garden+AND+OR+NOT"), 200, 0);
    row("a column filter", QStringLiteral("?q=title%3Agarden"), 200, 0);
    row("prefix star and braces", QStringLiteral("?q=gar*+%7Btitle%7D"), 200, 0);
    row("NEAR group", QStringLiteral("?q=NEAR(garden+tools)"), 200, 0);
    row("punctuation only", QStringLiteral("?q=-+%2A+%22"), 200, 0);
    row("two hundred characters", QStringLiteral("?q=") + QString(200, QLatin1Char('g')), 200, 0);
    row("two hundred and one", QStringLiteral("?q=") + QString(201, QLatin1Char('g')), 422, 0);
}

void ForumSearchTest::searchTextIsNeverSyntax()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(int, found);
    const Reply reply = search(query);
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.array().size(), found);
}

void ForumSearchTest::listAnswersStopAtTheirSizeInBytes()
{
    // Each topic and reply is as long as allowed, in a script of two bytes a
    // letter: about a hundred topics, or two hundred replies, fill an answer.
    const QString body(20000, QChar(0x0436));
    const QString reply(10000, QChar(0x0436));
    QString last;
    for (int i = 0; i < 120; ++i)
        last = create(QStringLiteral("Long %1").arg(i), body, QStringLiteral("books"));
    QVERIFY(!last.isEmpty());
    const QByteArray token = bearer(m_user.accessToken);
    const auto sizeOf = [&](const QString &path) {
        const Reply answer = m_api.send("GET", path, {}, token);
        return std::pair(
            QJsonDocument(answer.array()).toJson(QJsonDocument::Compact).size(), answer.array());
    };
    const auto [bytes, listed] = sizeOf(QStringLiteral("/forum/topics?category=books"));
    QVERIFY2(bytes <= 4 * 1024 * 1024, qPrintable(QString::number(bytes)));
    QVERIFY2(listed.size() > 90 && listed.size() < 120, qPrintable(QString::number(listed.size())));
    // What is left out is the end of the list: the newest come first.
    QCOMPARE(listed.first().toObject().value(QStringLiteral("id")).toString(), last);

    const QString posts = QStringLiteral("/forum/topics/%1/posts").arg(last);
    for (int i = 0; i < 220; ++i)
        QCOMPARE(
            m_api.post(posts, QJsonObject { { QStringLiteral("body"), reply } }, m_user.accessToken)
                .status,
            201);
    const auto [postBytes, replies] = sizeOf(posts);
    QVERIFY2(postBytes <= 4 * 1024 * 1024, qPrintable(QString::number(postBytes)));
    QVERIFY2(
        replies.size() > 180 && replies.size() < 220, qPrintable(QString::number(replies.size())));
}

QTEST_MAIN(ForumSearchTest)
#include "tst_forum_search.moc"
