// The book search over loopback HTTP: the own scope answers the caller's
// library (never another user's) and the exchange's book cards, the internet
// scope the catalogue the server ships; words match from their start without
// letter case or Latin accents, best match first, within a language when one
// is given; and no text, however long or however much it looks like FTS5
// syntax, is anything but words to look for.
#include "areas/books/book_writer.h"
#include "server/exchange_requests.h"
#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>
#include <QUrlQuery>

using namespace ExchangeRequests;

namespace {

// Sends searches to one dev server and compares the hits as plain lists. A path is built here with
// its text percent-encoded, the class's search() sends it with a caller's token, and field() pulls
// one key out of the hits in their order, so a single comparison covers content, order and count.
// The tests share the server and one reader account, and what they upload or publish stays for
// those that follow. Where that would disturb a result, a test registers another account or
// filters the titles.
QString searchPath(const QString &query, const QString &scope, const QString &language = {})
{
    QUrlQuery parts;
    // QUrlQuery takes values as already encoded, so a raw percent sign, & or # in the text could
    // be misread. Encoded first, a double quote travels as %22 and the Cyrillic в as %D0%B2.
    parts.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    parts.addQueryItem(QStringLiteral("scope"), scope);
    // An empty language leaves the parameter out, while an empty scope is still sent as "scope=";
    // the refusal test uses that difference.
    if (!language.isEmpty())
        parts.addQueryItem(QStringLiteral("language"), language);
    return QStringLiteral("/books/search?") + parts.toString(QUrl::FullyEncoded);
}

// Gives one string for each hit, in the order of the answer. A hit without the key gives an empty
// string, so the list is as long as the answer; numbers become text, 30 turning into "30".
QStringList field(const Reply &reply, const char *key)
{
    QStringList values;
    for (const QJsonValue &hit : reply.array())
        values.append(hit.toObject().value(QString::fromLatin1(key)).toVariant().toString());
    return values;
}

} // namespace

class BookSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs the function ending in _data first and then calls the test of the same name
    // once for each of its rows.
    void internetScopeSearchesTheCatalogue_data();
    void internetScopeSearchesTheCatalogue();
    void ownScopeIsTheCallersLibraryAndTheExchangesBooks();
    void aLanguageKeepsBooksOfUnknownLanguage();
    void searchTextIsNeverSyntax_data();
    void searchTextIsNeverSyntax();
    void badScopesAndLanguagesAreRefused();

private:
    Reply search(const QString &query, const QString &scope, const QString &token,
        const QString &language = {});

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    // The shared reader. The own-scope test fills this account's library, so later tests can't
    // take it to be empty.
    TestAccount m_reader;
};

void BookSearchTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_reader = m_api.registerAccount(QStringLiteral("reader@search.test"));
    QVERIFY(!m_reader.id.isEmpty());
}

// The token decides whose library the own scope looks in; an empty language searches without a
// language filter.
Reply BookSearchTest::search(
    const QString &query, const QString &scope, const QString &token, const QString &language)
{
    return m_api.get(searchPath(query, scope, language), token);
}

void BookSearchTest::internetScopeSearchesTheCatalogue_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstTitle"); // empty: no hits
    QTest::addColumn<QString>("firstSource");

    QTest::newRow("prefix of a title word")
        << QStringLiteral("frankenst") << QString()
        << QStringLiteral("Frankenstein; or, The Modern Prometheus")
        << QStringLiteral("internet_archive");
    // The query differs from the title in both letter case and accent, so both must be folded for
    // it to match.
    QTest::newRow("accents ignored")
        << QStringLiteral("MISERABLES") << QString() << QStringLiteral("Les Misérables")
        << QStringLiteral("open_library");
    // One word comes from the author and one from the title, and in the other order than a reader
    // would see them.
    QTest::newRow("title and author words together")
        << QStringLiteral("wells time") << QString() << QStringLiteral("The Time Machine")
        << QStringLiteral("open_library");
    QTest::newRow("cyrillic") << QStringLiteral("война") << QStringLiteral("ru")
                              << QStringLiteral("Война и мир") << QStringLiteral("open_library");
    // The row for "wells time" shows that the book is in the catalogue, so here it is the language
    // that leaves nothing.
    QTest::newRow("language keeps out other languages")
        << QStringLiteral("time machine") << QStringLiteral("fr") << QString() << QString();
    // Dracula alone does find a book, so joining the words with OR instead of AND would give hits
    // here.
    QTest::newRow("every word required")
        << QStringLiteral("dracula wonderland") << QString() << QString() << QString();
}

void BookSearchTest::internetScopeSearchesTheCatalogue()
{
    QFETCH(QString, query);
    QFETCH(QString, language);
    QFETCH(QString, firstTitle);
    const Reply reply = search(query, QStringLiteral("internet"), m_reader.accessToken, language);
    QCOMPARE(reply.status, 200);
    // An empty expected title demands an empty array, and the row ends there because there is no
    // first hit to look at.
    if (firstTitle.isEmpty()) {
        QCOMPARE(reply.array(), QJsonArray());
        return;
    }
    QVERIFY(!reply.array().isEmpty());
    const QJsonObject first = reply.array().first().toObject();
    QCOMPARE(first.value(QStringLiteral("title")).toString(), firstTitle);
    // QTEST fetches the expected value from the firstSource column by its name, which is why that
    // column has no QFETCH above.
    QTEST(first.value(QStringLiteral("source")).toString(), "firstSource");
    QVERIFY(!first.value(QStringLiteral("subtitle")).toString().isEmpty());
    if (!language.isEmpty()) {
        // Every hit must carry the language asked for, not just the first one.
        for (const QString &hitLanguage : field(reply, "language"))
            QCOMPARE(hitLanguage, language);
    }
}

void BookSearchTest::ownScopeIsTheCallersLibraryAndTheExchangesBooks()
{
    const TestAccount other = m_api.registerAccount(QStringLiteral("other@search.test"));
    // Both books begin with the same rare word, so the other user's would turn up in the reader's
    // search if libraries were not kept apart.
    const QByteArray mine = BookWriter::epub({ QStringLiteral("Zanzibar Voyages"),
        QStringLiteral("Ada Quill"), QStringLiteral("en"), { QStringLiteral("Text.") } });
    const QByteArray theirs = BookWriter::epub({ QStringLiteral("Zanzibar Secrets"),
        QStringLiteral("Bo Quill"), QStringLiteral("en"), { QStringLiteral("Text.") } });
    QCOMPARE(uploadCloudFile(m_server.port(), m_reader.accessToken, "a.epub", mine).status, 201);
    QCOMPARE(uploadCloudFile(m_server.port(), other.accessToken, "b.epub", theirs).status, 201);
    // The reader has uploaded just this one file so far, so the first book listed is the one
    // meant.
    const QString bookId = m_api.get(QStringLiteral("/books"), m_reader.accessToken)
                               .array()
                               .first()
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toString();
    // Progress is set so that the search can be seen to return the reader's own state along with
    // the book.
    QCOMPARE(
        m_api
            .patch(QStringLiteral("/books/%1/progress").arg(bookId),
                QJsonObject { { QStringLiteral("progress_percent"), 30 } }, m_reader.accessToken)
            .status,
        200);
    // Another user publishes a book card; the exchange is everyone's.
    const RawReply uploaded
        = upload(m_server.port(), other.accessToken, QStringLiteral("card.epub"), theirs);
    // The card is published under another title than its file carries, Almanac against Secrets, so
    // a hit's title tells whether it came from the card or from the file.
    const QString assetId = jsonOf(uploaded).value(QStringLiteral("asset_id")).toString();
    const Reply card = m_api.post(QStringLiteral("/exchange/publish"),
        publishBody(assetId, QStringLiteral("Zanzibar Almanac")), other.accessToken);
    QCOMPARE(card.status, 201);

    // Three titles on the server start with this prefix: Voyages, Almanac and the other user's
    // Secrets. Two must come back, the library's before the exchange's.
    const Reply reply
        = search(QStringLiteral("zanzi"), QStringLiteral("velunt"), m_reader.accessToken);
    QCOMPARE(reply.status, 200);
    QCOMPARE(field(reply, "title"),
        (QStringList { QStringLiteral("Zanzibar Voyages"), QStringLiteral("Zanzibar Almanac") }));
    QCOMPARE(field(reply, "source"),
        (QStringList { QStringLiteral("library"), QStringLiteral("exchange") }));
    QCOMPARE(reply.array().at(0).toObject().value(QStringLiteral("progress_percent")).toInt(), 30);
    QCOMPARE(reply.array().at(0).toObject().value(QStringLiteral("subtitle")).toString(),
        QStringLiteral("Ada Quill"));
    // Compared as a JSON value because toInt() would turn a missing count into 0 and pass.
    QCOMPARE(reply.array().at(1).toObject().value(QStringLiteral("likes")), QJsonValue(0));

    // A card saved to the cloud is a book of the saver's library, under the
    // title its file carries; it then answers as the saver's own.
    const Reply saved = m_api.post(QStringLiteral("/exchange/%1/save-to-cloud")
                                       .arg(card.object().value(QStringLiteral("id")).toString()),
        QJsonObject(), m_reader.accessToken);
    QCOMPARE(saved.status, 201);
    // Both words must match and only the file's title has one starting with "secr", so the card
    // itself is no hit and the single answer is the saved book.
    const Reply afterSave
        = search(QStringLiteral("zanzibar secr"), QStringLiteral("velunt"), m_reader.accessToken);
    QCOMPARE(field(afterSave, "title"), QStringList { QStringLiteral("Zanzibar Secrets") });
    QCOMPARE(field(afterSave, "source"), QStringList { QStringLiteral("library") });

    // An empty query lists the library and the cards; an ended session, nothing.
    QCOMPARE(field(search(QString(), QStringLiteral("velunt"), m_reader.accessToken), "title"),
        (QStringList { QStringLiteral("Zanzibar Secrets"), QStringLiteral("Zanzibar Voyages"),
            QStringLiteral("Zanzibar Almanac") }));
    // Logging out comes last, as this token was needed above to upload and publish. The search
    // after it must be refused with 401, not answered with an empty list.
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, other.accessToken).status, 200);
    QCOMPARE(
        search(QStringLiteral("zanzi"), QStringLiteral("velunt"), other.accessToken).status, 401);
}

// The client asks in the reader's language; a book whose language nobody
// knows (a PDF says none) is not in another language, so it stays.
void BookSearchTest::aLanguageKeepsBooksOfUnknownLanguage()
{
    // A new account, so that its library holds just the three books uploaded below.
    const TestAccount reader = m_api.registerAccount(QStringLiteral("languages@search.test"));
    const auto book = [](const char *title, const char *language) {
        return BookWriter::Text { QString::fromUtf8(title), QStringLiteral("Quill"),
            QString::fromLatin1(language), { QStringLiteral("Text.") } };
    };
    QCOMPARE(uploadCloudFile(m_server.port(), reader.accessToken, "en.epub",
                 BookWriter::epub(book("Quolm English", "en")))
                 .status,
        201);
    QCOMPARE(uploadCloudFile(m_server.port(), reader.accessToken, "ru.epub",
                 BookWriter::epub(book("Quolm Русский", "ru")))
                 .status,
        201);
    QCOMPARE(uploadCloudFile(m_server.port(), reader.accessToken, "none.pdf",
                 BookWriter::pdf(book("Quolm Unknown", "")))
                 .status,
        201);
    // The language has to filter both a plain listing and a search by words, so each is tried.
    for (const QString &query : { QString(), QStringLiteral("quolm") }) {
        QStringList titles = field(
            search(query, QStringLiteral("velunt"), reader.accessToken, QStringLiteral("en")),
            "title");
        // Sorted because the order of the hits is not the point here.
        titles.sort();
        // An empty query also lists exchange cards, which earlier tests may have left; the filter
        // drops them. Of the three uploads only the Russian one may be absent.
        QCOMPARE(titles.filter(QStringLiteral("Quolm")),
            (QStringList { QStringLiteral("Quolm English"), QStringLiteral("Quolm Unknown") }));
    }
}

void BookSearchTest::searchTextIsNeverSyntax_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("firstTitle"); // empty: no hits expected or needed

    // Read as FTS5 syntax, this would be a string that never ends, and so an error.
    QTest::newRow("lone quote") << QStringLiteral("\"") << QString();
    QTest::newRow("quote inside a word") << QStringLiteral("drac\"ula") << QString();
    QTest::newRow("star") << QStringLiteral("*") << QString();
    QTest::newRow("near") << QStringLiteral("NEAR(dracula stoker)") << QString();
    QTest::newRow("minus") << QStringLiteral("-dracula") << QString();
    QTest::newRow("column filter") << QStringLiteral("title:dracula") << QString();
    // Taken as operators, these words would lack operands and the expression would not parse.
    QTest::newRow("operators as words") << QStringLiteral("dracula AND OR NOT") << QString();
    QTest::newRow("brackets and caret") << QStringLiteral("(^dracula{") << QString();
    QTest::newRow("ten thousand characters") << QString(10000, QLatin1Char('x')) << QString();
    // Eight characters repeated 1250 times make 10000 characters again, now as 1250 words instead
    // of a single long one.
    QTest::newRow("ten thousand words") << QStringLiteral("dracula ").repeated(1250) << QString();
    // The control row: it shows that treating text as words has not stopped ordinary searches from
    // finding anything.
    QTest::newRow("plain word still matches")
        << QStringLiteral("dracula") << QStringLiteral("Dracula");
}

void BookSearchTest::searchTextIsNeverSyntax()
{
    QFETCH(QString, query);
    QFETCH(QString, firstTitle);
    // The two scopes search different collections, so each has to cope with the same text.
    for (const QString &scope : { QStringLiteral("velunt"), QStringLiteral("internet") }) {
        const Reply reply = search(query, scope, m_reader.accessToken);
        QCOMPARE(reply.status, 200);
        // Checked on the raw JSON, so that an answer of another shape can't pass for a list
        // without hits.
        QVERIFY(reply.json.isArray());
        // In this table an empty title means that the hits are not looked at, unlike the catalogue
        // table, where it means there are none. The title is compared for the internet scope
        // alone, since the reader's library has no such book. value(0) gives an empty string for
        // an empty list, so the comparison fails cleanly.
        if (!firstTitle.isEmpty() && scope == QLatin1String("internet"))
            QCOMPARE(field(reply, "title").value(0), firstTitle);
    }
}

void BookSearchTest::badScopesAndLanguagesAreRefused()
{
    // Joins the HTTP status and the error code into one string, such as "422 invalid_language", so
    // one comparison covers both.
    const auto refusal = [&](const QString &path) {
        const Reply reply = m_api.get(path, m_reader.accessToken);
        return QStringLiteral("%1 %2").arg(reply.status).arg(reply.detailCode());
    };
    const QString scope = QStringLiteral("422 scope_must_be_velunt_or_internet");
    QCOMPARE(refusal(searchPath(QStringLiteral("x"), QStringLiteral("web"))), scope);
    QCOMPARE(refusal(searchPath(QStringLiteral("x"), QString())), scope);
    // Written by hand because searchPath always adds a scope, and here the parameter has to be
    // missing altogether.
    QCOMPARE(refusal(QStringLiteral("/books/search?q=x")), scope);
    // The scope is a valid one, so the refusal can only be about the language, which holds a space
    // and a quote.
    QCOMPARE(refusal(searchPath(
                 QStringLiteral("x"), QStringLiteral("internet"), QStringLiteral("e n'"))),
        QStringLiteral("422 invalid_language"));
    // An otherwise valid request without a token, which must get 401 and not a 422.
    QCOMPARE(
        m_api.get(searchPath(QStringLiteral("x"), QStringLiteral("internet")), QString()).status,
        401);
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(BookSearchTest)
#include "tst_book_search.moc"
