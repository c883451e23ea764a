// The library over loopback HTTP: a cloud upload whose bytes are a book joins
// its owner's library under the title and author the file itself carries;
// progress, reader settings and the offline mark are checked in full and
// stored; removing a book keeps its file; and nobody reaches another user's
// books or reaches any book with a session that has ended.
#include "areas/books/book_writer.h"
#include "server/raw_http.h"
#include "server/server_client.h"
#include "server/server_rows.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTemporaryFile>
#include <QTest>

#include <minizip/zip.h>

namespace {

// The book the tests upload under different file names. The typographic apostrophe in the title is
// outside ASCII, so a match on the title also shows that the text encoding survived the EPUB, the
// upload and the JSON reply.
BookWriter::Text aliceText()
{
    return { QStringLiteral("Alice’s Adventures in Wonderland"), QStringLiteral("Lewis Carroll"),
        QStringLiteral("en"),
        { QStringLiteral("Alice was beginning to get very tired of sitting by her sister.") } };
}

// Builds an EPUB whose author alone is 400 * 1024 = 409600 characters. A run of one letter
// compresses to very little, so the upload can stay small while its package document unpacks to
// more than 400 KiB.
QByteArray zipWithHugePackage()
{
    BookWriter::Text text = aliceText();
    // The package document unpacks past the reader's cap.
    text.author = QString(400 * 1024, QLatin1Char('a'));
    return BookWriter::epub(text);
}

// A well-formed EPUB with more entries than the reader opens, each empty.
QByteArray zipWithTooManyEntries()
{
    // minizip works on a named file, so the EPUB goes through a temporary one, which is deleted
    // when this object leaves scope. Every failure below answers an empty array, which the test
    // using these bytes rejects before it uploads anything.
    QTemporaryFile file;
    if (!file.open() || file.write(BookWriter::epub(aliceText())) <= 0 || !file.flush())
        return {};
    // The bytes are flushed and the file closed before minizip opens it by name, so that it finds
    // a complete archive to extend.
    file.close();
    // ADDINZIP adds to the existing archive and keeps its entries. The create mode would start a
    // new zip and lose the book inside.
    zipFile zip = zipOpen(QFile::encodeName(file.fileName()).constData(), APPEND_STATUS_ADDINZIP);
    if (!zip)
        return {};
    // The 5001 padding entries come on top of those the EPUB already has. Each has its own name
    // and no content, so the number of entries is what sets this archive apart from the plain one,
    // not the size of its data.
    for (int i = 0; i < 5001; ++i) {
        const QByteArray name = "padding/" + QByteArray::number(i);
        zip_fileinfo info {};
        if (zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0)
                != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK)
            return {};
    }
    // zipClose writes the central directory, without which the archive cannot be read. It
    // therefore has to succeed before the file is opened again and its bytes are taken.
    if (zipClose(zip, nullptr) != ZIP_OK || !file.open())
        return {};
    return file.readAll();
}

// Builds the body of a progress request. The default for settings is JSON null, which is not the
// same as undefined: progressBody(50) sends "reader_settings": null, and just an undefined value
// leaves the member out. The position is the same text whatever the percent, so a test that needs
// another one must overwrite it.
QJsonObject progressBody(const QJsonValue &percent, const QJsonValue &settings = QJsonValue())
{
    QJsonObject body { { QStringLiteral("progress_percent"), percent },
        { QStringLiteral("last_position"), QStringLiteral("progress:40") } };
    if (!settings.isUndefined())
        body.insert(QStringLiteral("reader_settings"), settings);
    return body;
}

// A complete set of settings that the server accepts and returns unchanged. The refusal rows alter
// one member of it at a time, so it has to stay valid; otherwise those rows would be refused for a
// reason other than the one they name.
QJsonObject defaultSettings()
{
    return { { QStringLiteral("mode"), QStringLiteral("pages") },
        { QStringLiteral("theme"), QStringLiteral("system") },
        { QStringLiteral("font_family"), QStringLiteral("Comfortaa") },
        { QStringLiteral("font_size"), 18 } };
}

} // namespace

// Runs against one server process that lives as long as the test object. Qt Test runs the slots in
// the order they are declared, and the books they add to m_owner stay there, so the tests find a
// book by its id or its file and do not count the library. Tests that depend on who owns what, or
// on the size of the library, register accounts of their own.
class BooksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void uploadsThatAreBooksJoinTheLibrary_data();
    void uploadsThatAreBooksJoinTheLibrary();
    void progressAndOfflineMarkAreStored();
    void badProgressIsRefusedAndChangesNothing_data();
    void badProgressIsRefusedAndChangesNothing();
    void removingABookKeepsItsFile();
    void anotherUsersBooksAndEndedSessionsReachNothing();
    void theLibraryIsBoundedInRowsAndBytes_data();
    void theLibraryIsBoundedInRowsAndBytes();

private:
    // Uploads the file and answers the library entry made for it, or nothing.
    QJsonObject uploadBook(
        const TestAccount &owner, const QByteArray &name, const QByteArray &bytes);
    // Reads the entry afresh from the library list on each call. An empty object means the owner
    // has no such book.
    QJsonObject bookOf(const TestAccount &owner, const QString &id);

    // Holds the server under test. It is configured here but runs only after initTestCase has
    // started it.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    // The account shared by most tests, registered in initTestCase and not logged out by any of
    // them.
    TestAccount m_owner;
    int m_accounts = 0;
};

// Qt Test skips all other slots when this one fails, so they may rely on a running server and a
// registered owner. The base URL is read only after the start has succeeded, and a failed start
// prints the server's own output.
void BooksTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_api.setBaseUrl(m_server.baseUrl());
    m_owner = m_api.registerAccount(QStringLiteral("reader@books.test"));
    QVERIFY(!m_owner.id.isEmpty());
}

// Finds the book through the file: the upload answers the id of the stored file, and the library
// entry made from it carries that id as asset_id. A file that is no book gives an upload without
// an entry, so the result is empty.
QJsonObject BooksTest::uploadBook(
    const TestAccount &owner, const QByteArray &name, const QByteArray &bytes)
{
    const RawReply upload = uploadCloudFile(m_server.port(), owner.accessToken, name, bytes);
    // QVERIFY returns without a value and cannot be used in a function that returns an object. An
    // unexpected status is therefore only logged, and the caller notices the empty result.
    if (upload.status != 201)
        qWarning("upload answered %d: %s", upload.status, upload.body.constData());
    const QString fileId
        = QJsonDocument::fromJson(upload.body).object().value(QStringLiteral("id")).toString();
    for (const QJsonValue &book : m_api.get(QStringLiteral("/books"), owner.accessToken).array()) {
        if (book.toObject().value(QStringLiteral("asset_id")).toString() == fileId)
            return book.toObject();
    }
    return {};
}

QJsonObject BooksTest::bookOf(const TestAccount &owner, const QString &id)
{
    for (const QJsonValue &book : m_api.get(QStringLiteral("/books"), owner.accessToken).array()) {
        if (book.toObject().value(QStringLiteral("id")).toString() == id)
            return book.toObject();
    }
    return {};
}

// Each row gives a file and the entry it should produce. Files that look like a book but cannot be
// read still join, under the file name without its extension, with no author and the language
// "und".
void BooksTest::uploadsThatAreBooksJoinTheLibrary_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title"); // empty: no library entry
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("language");

    const BookWriter::Text alice = aliceText();
    // The file name says "upload-1", so a title taken from the name instead of the metadata would
    // fail here.
    QTest::newRow("epub metadata over the file name")
        << QByteArray("upload-1.epub") << BookWriter::epub(alice) << alice.title << alice.author
        << QStringLiteral("en");
    // The PDF is written with the language "en" but expected as "und": title and author are read
    // from it, the language is not.
    QTest::newRow("pdf information dictionary")
        << QByteArray("scan.pdf")
        << BookWriter::pdf({ QStringLiteral("The Time Machine"), QStringLiteral("H. G. Wells"),
               QStringLiteral("en"), { QStringLiteral("I told some of you last Thursday.") } })
        << QStringLiteral("The Time Machine") << QStringLiteral("H. G. Wells")
        << QStringLiteral("und");
    // The title comes from the name "Наставления.txt", not from the first line of the text. The
    // Cyrillic name also has to pass through the upload intact.
    QTest::newRow("utf-8 text by its name")
        << QByteArray("Наставления.txt") << QByteArray("Глава первая\nТекст.\n")
        << QStringLiteral("Наставления") << QString() << QStringLiteral("und");
    QTest::newRow("epub whose package is too large to read")
        << QByteArray("bomb.epub") << zipWithHugePackage() << QStringLiteral("bomb") << QString()
        << QStringLiteral("und");
    QTest::newRow("epub with too many entries")
        << QByteArray("crowded.epub") << zipWithTooManyEntries() << QStringLiteral("crowded")
        << QString() << QStringLiteral("und");
    // The first 120 bytes are those of a real EPUB, so the file starts like one, but the 2000
    // bytes of filler after them leave no readable archive.
    QTest::newRow("epub header over garbage")
        << QByteArray("broken.epub") << BookWriter::epub(alice).left(120) + QByteArray(2000, '\x7f')
        << QStringLiteral("broken") << QString() << QStringLiteral("und");
    // The extension claims a book while the content starts with the PNG signature. Content
    // decides, so no entry is expected.
    QTest::newRow("image named like a book is no book")
        << QByteArray("cover.epub") << QByteArray("\x89PNG\r\n\x1a\n0000") << QString() << QString()
        << QString();
    // The length of 5 is given because the text contains a zero byte. Without it QByteArray would
    // stop at "ab", which is plain text, and the row would no longer test a binary file.
    QTest::newRow("binary named .txt is no book")
        << QByteArray("data.txt") << QByteArray("ab\0cd", 5) << QString() << QString() << QString();
}

void BooksTest::uploadsThatAreBooksJoinTheLibrary()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    // Catches a fixture that could not be built. An empty array here comes from a failed zip step,
    // not from the server.
    QVERIFY(!bytes.isEmpty());
    const QJsonObject book = uploadBook(m_owner, name, bytes);
    // Covers both outcomes. With no entry the object is empty, its title reads as an empty string,
    // and that equals the empty title of the rows expecting no book. Those rows end here, as there
    // is nothing further to compare.
    QCOMPARE(book.value(QStringLiteral("title")).toString(), title);
    if (title.isEmpty())
        return;
    QTEST(book.value(QStringLiteral("author")).toString(), "author");
    QTEST(book.value(QStringLiteral("language")).toString(), "language");
    // The fallback of -1 tells a missing or non-numeric percent from a real 0, which a new book
    // must have.
    QCOMPARE(book.value(QStringLiteral("progress_percent")).toInt(-1), 0);
    QCOMPARE(book.value(QStringLiteral("offline_available")), QJsonValue(false));
}

// Saves progress in full, then with the percent alone, then switches the offline mark on and off.
// What the server answers is compared with what the library lists afterwards, so a change that is
// echoed but not stored fails.
void BooksTest::progressAndOfflineMarkAreStored()
{
    const QString id = uploadBook(m_owner, "progress.epub", BookWriter::epub(aliceText()))
                           .value(QStringLiteral("id"))
                           .toString();
    QVERIFY(!id.isEmpty());
    const Reply saved = m_api.patch(QStringLiteral("/books/%1/progress").arg(id),
        progressBody(40.7, defaultSettings()), m_owner.accessToken);
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.object().value(QStringLiteral("id")).toString(), id);
    // 40.7 is stored as 40: the fraction is cut off, where rounding would give 41. toInt answers 0
    // for a number with a fraction, so a returned 40.7 would fail as well.
    QCOMPARE(saved.object().value(QStringLiteral("progress_percent")).toInt(), 40);
    QCOMPARE(saved.object().value(QStringLiteral("last_position")).toString(),
        QStringLiteral("progress:40"));
    QCOMPARE(saved.object().value(QStringLiteral("reader_settings")).toObject(), defaultSettings());
    // Compares the whole entry, so the reply to a change and the library list must describe the
    // book with the same members and values.
    QCOMPARE(bookOf(m_owner, id), saved.object());

    // Only the percent is required; the position and the settings then clear.
    const Reply bare = m_api.patch(QStringLiteral("/books/%1/progress").arg(id),
        QJsonObject { { QStringLiteral("progress_percent"), 100 } }, m_owner.accessToken);
    QCOMPARE(bare.status, 200);
    QCOMPARE(bare.object().value(QStringLiteral("progress_percent")).toInt(), 100);
    // A cleared position is an empty string and cleared settings are an empty object. Neither is
    // null or missing, and the exact JSON comparison would notice the difference.
    QCOMPARE(bare.object().value(QStringLiteral("last_position")), QJsonValue(QString()));
    QCOMPARE(bare.object().value(QStringLiteral("reader_settings")), QJsonValue(QJsonObject()));

    const QString offline = QStringLiteral("/books/%1/offline").arg(id);
    // A new book starts with the mark off, so true has to come first: each of the two requests
    // then changes the stored value, and one that did nothing would be noticed.
    for (const bool mark : { true, false }) {
        const Reply reply = m_api.patch(offline,
            QJsonObject { { QStringLiteral("offline_available"), mark } }, m_owner.accessToken);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.object().value(QStringLiteral("offline_available")), QJsonValue(mark));
        QCOMPARE(bookOf(m_owner, id).value(QStringLiteral("offline_available")), QJsonValue(mark));
    }
}

// Each row names the route, a body with one thing wrong, and the code the refusal must carry. The
// code matters because it shows which check refused the body, which the status 422 alone does not.
void BooksTest::badProgressIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("route"); // "progress" or "offline"
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("detail");

    const QString percent = QStringLiteral("progress_percent_must_be_a_number_from_0_to_100");
    const QString settings = QStringLiteral("invalid_reader_settings");
    // Replaces one member of the valid settings, or adds one they do not have, and sends it with
    // the valid percent 50. For example, with("script", "x") yields five members, of which only
    // the last is wrong.
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject changed = defaultSettings();
        changed.insert(QString::fromLatin1(key), value);
        return progressBody(50, changed);
    };
    QTest::newRow("below 0") << QByteArray("progress") << progressBody(-1) << percent;
    // 100.5 would become 100 if the fraction were cut off first, so this row shows that the range
    // is checked on the number as it was sent.
    QTest::newRow("above 100") << QByteArray("progress") << progressBody(100.5) << percent;
    QTest::newRow("a text") << QByteArray("progress") << progressBody(QStringLiteral("50"))
                            << percent;
    QTest::newRow("null") << QByteArray("progress") << progressBody(QJsonValue::Null) << percent;
    QTest::newRow("missing") << QByteArray("progress") << QJsonObject() << percent;
    QTest::newRow("unknown mode") << QByteArray("progress") << with("mode", QStringLiteral("book"))
                                  << settings;
    QTest::newRow("unknown theme")
        << QByteArray("progress") << with("theme", QStringLiteral("sepia")) << settings;
    QTest::newRow("unknown font") << QByteArray("progress")
                                  << with("font_family", QStringLiteral("Arial")) << settings;
    // The number 18 is valid, the text "18" is not: numbers in text form are not converted. The
    // row that sends the percent as "50" holds the same rule.
    QTest::newRow("font size as text")
        << QByteArray("progress") << with("font_size", QStringLiteral("18")) << settings;
    QTest::newRow("font size huge") << QByteArray("progress") << with("font_size", 1e9) << settings;
    QTest::newRow("another member")
        << QByteArray("progress") << with("script", QStringLiteral("x")) << settings;
    QTest::newRow("settings not an object")
        << QByteArray("progress") << progressBody(50, QJsonArray { 1 }) << settings;
    // The insert replaces the short position that progressBody put there, leaving 201 characters
    // as the only fault in the body.
    QJsonObject longPosition = progressBody(50);
    longPosition.insert(QStringLiteral("last_position"), QString(201, QLatin1Char('p')));
    QTest::newRow("position too long")
        << QByteArray("progress") << longPosition << QStringLiteral("last_position_too_long");
    QTest::newRow("offline as text")
        << QByteArray("offline")
        << QJsonObject { { QStringLiteral("offline_available"), QStringLiteral("yes") } }
        << QStringLiteral("offline_available_must_be_true_or_false");
}

void BooksTest::badProgressIsRefusedAndChangesNothing()
{
    QFETCH(QByteArray, route);
    QFETCH(QJsonObject, body);
    // This function runs once per row. The static keeps the book uploaded for the first row, so
    // the later rows aim at the same one instead of adding a copy each time.
    static const QString id = uploadBook(m_owner, "refusals.epub", BookWriter::epub(aliceText()))
                                  .value(QStringLiteral("id"))
                                  .toString();
    QVERIFY(!id.isEmpty());
    // Taken anew for every row and compared with the library after the refusal, so a request that
    // is refused but still writes part of its body is caught in the row that caused it.
    const QJsonObject before = bookOf(m_owner, id);
    const Reply reply
        = m_api.patch(QStringLiteral("/books/%1/%2").arg(id, QString::fromLatin1(route)), body,
            m_owner.accessToken);
    QCOMPARE(reply.status, 422);
    QTEST(reply.detailCode(), "detail");
    QCOMPARE(bookOf(m_owner, id), before);
}

// Follows the link between book and file in both directions: the book goes and the file stays, but
// when the file goes the book goes too.
void BooksTest::removingABookKeepsItsFile()
{
    const QJsonObject book = uploadBook(m_owner, "remove.epub", BookWriter::epub(aliceText()));
    const QString id = book.value(QStringLiteral("id")).toString();
    const QString fileId = book.value(QStringLiteral("asset_id")).toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(m_api.send("DELETE", QStringLiteral("/books/") + id, {}, bearer(m_owner.accessToken))
                 .status,
        200);
    QVERIFY(bookOf(m_owner, id).isEmpty());
    // Removing the same book again finds nothing, which also shows that the first request deleted
    // the entry and did not just hide it from the list.
    QCOMPARE(m_api.send("DELETE", QStringLiteral("/books/") + id, {}, bearer(m_owner.accessToken))
                 .status,
        404);
    // The download uses the file id saved before the removal, since the book entry that carried it
    // is gone by now.
    QCOMPARE(m_api.get(QStringLiteral("/cloud/files/%1/download").arg(fileId), m_owner.accessToken)
                 .status,
        200);

    // The other way round, a deleted file takes its book along.
    const QJsonObject second = uploadBook(m_owner, "second.epub", BookWriter::epub(aliceText()));
    QCOMPARE(m_api
                 .send("DELETE",
                     QStringLiteral("/cloud/files/")
                         + second.value(QStringLiteral("asset_id")).toString(),
                     {}, bearer(m_owner.accessToken))
                 .status,
        200);
    QVERIFY(bookOf(m_owner, second.value(QStringLiteral("id")).toString()).isEmpty());
}

// Uses three accounts: one owns the book under test, one tries to reach it with a valid session,
// and one tries to reach its own book after logging out. The first case must look like a missing
// book, the second like a missing login.
void BooksTest::anotherUsersBooksAndEndedSessionsReachNothing()
{
    const TestAccount owner = m_api.registerAccount(QStringLiteral("owner@books.test"));
    const TestAccount other = m_api.registerAccount(QStringLiteral("other@books.test"));
    const TestAccount ended = m_api.registerAccount(QStringLiteral("ended@books.test"));
    const QString id = uploadBook(owner, "mine.epub", BookWriter::epub(aliceText()))
                           .value(QStringLiteral("id"))
                           .toString();
    const QString endedId = uploadBook(ended, "ended.epub", BookWriter::epub(aliceText()))
                                .value(QStringLiteral("id"))
                                .toString();
    QVERIFY(!id.isEmpty() && !endedId.isEmpty());
    // The logout comes after the upload. The token has therefore worked before and the book
    // exists, so the 401 answers below are due to the ended session alone.
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, ended.accessToken).status, 200);
    const QJsonObject before = bookOf(owner, id);

    struct Call
    {
        QByteArray method;
        QString path;
        QJsonObject body;
    };
    // The requests to try on a given book. Each PATCH asks for a value that differs from the
    // stored one, so a request wrongly let through would show when the owner's entry is compared
    // at the end.
    const auto calls = [](const QString &bookId) {
        return QList<Call> {
            { "PATCH", QStringLiteral("/books/%1/progress").arg(bookId), progressBody(90) },
            { "PATCH", QStringLiteral("/books/%1/offline").arg(bookId),
                { { QStringLiteral("offline_available"), true } } },
            { "DELETE", QStringLiteral("/books/") + bookId, {} },
            { "GET", QStringLiteral("/books"), {} },
        };
    };
    for (const Call &call : calls(id)) {
        const Reply reply = m_api.send(
            call.method, call.path, QJsonDocument(call.body).toJson(), bearer(other.accessToken));
        // The list takes no book id, so it cannot answer 404. This user has uploaded nothing, and
        // anything in the list would belong to someone else.
        if (call.method == "GET")
            QCOMPARE(reply.array(), QJsonArray());
        else
            QCOMPARE(reply.status, 404);
    }
    for (const Call &call : calls(endedId))
        QCOMPARE(m_api
                     .send(call.method, call.path, QJsonDocument(call.body).toJson(),
                         bearer(ended.accessToken))
                     .status,
            401);
    QCOMPARE(bookOf(owner, id), before);
}

// Each row sets how many books to insert, how long their titles are, and how many the list may
// show. With 8-letter titles 5100 books are cut to exactly 5000. With 2000-letter titles 3000
// books need over 6,000,000 bytes, while 4 MiB is 4,194,304, room for at most 2097 titles and
// fewer once the other members are counted; hence a range and not an exact number.
void BooksTest::theLibraryIsBoundedInRowsAndBytes_data()
{
    QTest::addColumn<int>("books");
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<int>("leastShown");
    QTest::addColumn<int>("mostShown");
    // Short rows stop at the row bound, long ones at 4 MiB.
    QTest::newRow("many short") << 5100 << 8 << 5000 << 5000;
    QTest::newRow("long titles") << 3000 << 2000 << 1500 << 2200;
}

// The newest of a huge library, as many as the bounds hold.
void BooksTest::theLibraryIsBoundedInRowsAndBytes()
{
    QFETCH(int, books);
    QFETCH(int, titleLength);
    QFETCH(int, leastShown);
    QFETCH(int, mostShown);
    const TestAccount reader = m_api.registerAccount(
        QStringLiteral("bulk%1@books.test")
            .arg(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '))));
    QList<QVariantList> rows;
    // The values follow the order of the question marks in the statement below: id, owner, title,
    // time. The time grows with the number, which makes the last book inserted the newest.
    for (int number = 0; number < books; ++number)
        rows.append({ QStringLiteral("bulk-%1-%2").arg(titleLength).arg(number), reader.id,
            QString(titleLength, QLatin1Char('t')), 1000 + number });
    // Writes the rows directly into the server's database, because thousands of uploads would be
    // needed to reach the bounds through the API.
    const QString error = insertServerRows(m_server.dataDir(),
        QStringLiteral("INSERT INTO books (id, owner_id, asset_id, title, author, language,"
                       " updated_at) VALUES (?, ?, '', ?, '', 'en', ?)"),
        rows);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Sent as a raw request so that the size of the body can be measured before it is parsed.
    const RawReply library = rawRequest(m_server.port(),
        "GET /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer "
            + reader.accessToken.toUtf8() + "\r\n\r\n");
    QCOMPARE(library.status, 200);
    QVERIFY2(
        library.body.size() <= 4 * 1024 * 1024, qPrintable(QString::number(library.body.size())));
    const QJsonArray shown = QJsonDocument::fromJson(library.body).array();
    QVERIFY2(shown.size() >= leastShown && shown.size() <= mostShown,
        qPrintable(QString::number(shown.size())));
    // The newest book must come first, for example "bulk-8-5099" for 5100 books with 8-letter
    // titles. This shows that the bounds drop the oldest books and not the newest.
    QCOMPARE(shown.first().toObject().value(QStringLiteral("id")).toString(),
        QStringLiteral("bulk-%1-%2").arg(titleLength).arg(books - 1));
}

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(BooksTest)
#include "tst_books.moc"
