// File transfer of the transport against loopback servers: the multipart bytes,
// progress, safe and unique local names, and downloads that fail part-way.
#include "services/errors.h"
#include "services/file_transfer.h"
#include "services/velunt_api.h"
#include "support/canned_server.h"
#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The server in the expired-token test accepts only this access token, so a retry passes there
// only if it carries what the refresh returned.
const QByteArray freshPair = R"({"access_token":"new-access","refresh_token":"new-refresh"})";

CannedAnswer json(int status, const QByteArray &body)
{
    return { status, body, { { "content-type", "application/json" } }, 0 };
}

// Both callbacks do nothing, so a refreshed pair is kept by no one outside the client. The pair is
// set before the client is handed out, which is why a first request carries "Bearer old-access".
std::unique_ptr<VeluntApi> makeApi(const QString &baseUrl)
{
    auto api = std::make_unique<VeluntApi>(
        baseUrl, [](QString, TokenPair) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> { co_return; });
    runTask(api->setTokenPair({ QStringLiteral("old-access"), QStringLiteral("old-refresh") }));
    return api;
}

// The pattern repeats after 253 bytes, a length that shares no factor with the usual power-of-two
// block sizes. A block of 64 KiB that is lost, doubled or swapped therefore shows in a comparison:
// 65536 % 253 is 9, so the bytes after it are nine steps off.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 253);
    return bytes;
}

// Equal neighbours and an empty list pass too, so callers check the first and last value, and one
// in between, on their own.
bool ascending(const QList<double> &values)
{
    return std::is_sorted(values.begin(), values.end());
}

// Answers every connection with fixed bytes, then closes it: an answer cut
// short, or one whose end is only the closed connection.
class ScriptedSocketServer : public QObject
{
public:
    // The answer goes out untouched, so it must bring its own status line, headers and blank line.
    explicit ScriptedSocketServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        // No port is named, so the system picks a free one and test runs side by side don't
        // collide; baseUrl() asks the server which one it got.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_received += socket->readAll();
                // A request head can arrive in several reads, so the bytes are gathered until the
                // blank line that ends it. The downloads tested here send no body, so the answer
                // may go out at that point.
                if (!m_received.contains("\r\n\r\n"))
                    return;
                socket->write(m_answer);
                // Bytes still waiting to be written are sent before the socket closes, so the
                // client gets the whole scripted answer first and the close after it.
                socket->disconnectFromHost();
            });
        });
    }
    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_received;
};

// Takes a request's body in small bites, as a slow link would, then answers
// 200 with an empty object: on loopback a whole upload otherwise leaves within
// the 100 ms Qt waits between two progress signals.
class ThrottledReadServer : public QObject
{
public:
    ThrottledReadServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            // Without this cap Qt would drain the connection as fast as data came in, and small
            // reads would slow nobody. With 64 KiB waiting it stops reading, the system's buffers
            // fill up, and the sender has to wait.
            m_socket->setReadBufferSize(biteBytes);
        });
        connect(&m_bites, &QTimer::timeout, this, &ThrottledReadServer::takeABite);
        // A tick takes one bite at most, so the 24 MiB upload needs at least 384 ticks (24 * 1024
        // / 64), which stretches it over several of Qt's 100 ms progress intervals.
        m_bites.start(1);
    }
    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
    }
    // The raw request, head and body together, left open to the test so that it can look for the
    // file's bytes in it.
    QByteArray received;

private:
    static constexpr qint64 biteBytes = 64 * 1024;

    // Driven by the timer and not by readyRead, so the pace stays the same however fast the client
    // sends. Ticks before a client connects, or after the answer has gone out, do nothing.
    void takeABite()
    {
        if (!m_socket || m_answered)
            return;
        received += m_socket->read(biteBytes);
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        static const QRegularExpression lengthLine(
            QStringLiteral("content-length: *(\\d+)"), QRegularExpression::CaseInsensitiveOption);
        // Without a length header the capture is empty and converts to 0, so the answer would
        // follow right after the head.
        const qint64 length = lengthLine.match(QString::fromLatin1(received.left(headEnd)))
                                  .captured(1)
                                  .toLongLong();
        // The 4 is the blank line "\r\n\r\n" between head and body. With headEnd at 200 and a
        // length of 1000, the answer waits for 1204 bytes.
        if (received.size() < headEnd + 4 + length)
            return;
        m_answered = true;
        m_socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n"
                        "content-length: 2\r\nconnection: close\r\n\r\n{}");
        m_socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Owned by m_server, which is the parent of the sockets it hands out, so it is not deleted
    // here.
    QTcpSocket *m_socket = nullptr;
    QTimer m_bites;
    bool m_answered = false;
};

} // namespace

class FileTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void safeLocalFilename_data();
    void safeLocalFilename();
    void uniqueNamesCountUpAndNeverOverwrite();
    void multipartBytesAreExact();
    void emptyFileReportsStartAndEndOnly();
    void uploadProgressRisesPerChunk();
    void uploadOfAMissingFileFailsBeforeSending();
    void unauthorizedTransfersRefreshOnceAndRetry();
    void downloadWritesTheAnswerWithProgress();
    void downloadWithoutLengthReportsStartAndEnd();
    void failedDownloadsLeaveNoFile_data();
    void failedDownloadsLeaveNoFile();
};

// A result has two caps: 180 UTF-16 units and 243 bytes of UTF-8. Rows with long names are built
// so that it shows which cap cuts and whether the extension survives the cut.
void FileTransferTest::safeLocalFilename_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");
    const QString a175(175, QLatin1Char('a'));
    const QString b180(180, QLatin1Char('b'));
    QTest::newRow("folder parts and forbidden characters")
        << QStringLiteral("..\\a:b?.txt ") << QStringLiteral("a_b_.txt");
    QTest::newRow("unix parent path")
        << QStringLiteral("../../etc/passwd") << QStringLiteral("passwd");
    QTest::newRow("windows path") << QStringLiteral("C:\\Users\\x\\report.pdf")
                                  << QStringLiteral("report.pdf");
    QTest::newRow("all nine characters")
        << QStringLiteral("a|b<c>d\"e*f.txt") << QStringLiteral("a_b_c_d_e_f.txt");
    // Once dots and blanks are trimmed from both ends nothing is left here, so a fixed name stands
    // in.
    QTest::newRow("only dots and blanks")
        << QStringLiteral(" . .. ") << QStringLiteral("velunt-file.bin");
    QTest::newRow("empty") << QString() << QStringLiteral("velunt-file.bin");
    QTest::newRow("leading dots") << QStringLiteral(".profile") << QStringLiteral("profile");
    QTest::newRow("trailing dots and blanks")
        << QStringLiteral("notes. . ") << QStringLiteral("notes");
    QTest::newRow("reserved con") << QStringLiteral("con.txt") << QStringLiteral("velunt-con.txt");
    QTest::newRow("reserved lpt9, no extension")
        << QStringLiteral("lpt9") << QStringLiteral("velunt-lpt9");
    // Device names are matched without regard to case and against the part before the first dot,
    // so "Aux" counts although the last extension is "gz".
    QTest::newRow("reserved before the first dot")
        << QStringLiteral("Aux.tar.gz") << QStringLiteral("velunt-Aux.tar.gz");
    QTest::newRow("COM10 is no device")
        << QStringLiteral("COM10.txt") << QStringLiteral("COM10.txt");
    QTest::newRow("console lookalike")
        << QStringLiteral("console.txt") << QStringLiteral("console.txt");
    // 295 letters and ".epub" make 300 units. The extension's five are set aside first, which
    // leaves 175 for the letters.
    QTest::newRow("300 characters keep their extension") << QString(295, QLatin1Char('a'))
            + QStringLiteral(".epub") << a175 + QStringLiteral(".epub");
    // A dot and 20 letters are too long to be kept as an extension, so the name is simply cut
    // after 180 units and the dot is lost with the rest.
    QTest::newRow("300 characters, extension too long")
        << QString(279, QLatin1Char('b')) + QLatin1Char('.') + QString(20, QLatin1Char('x'))
        << b180;
    QTest::newRow("non-ASCII stays")
        << QStringLiteral("Отчёт за май.pdf") << QStringLiteral("Отчёт за май.pdf");
    // QStringLiteral takes its length from the literal, so the null character reaches the function
    // and doesn't end the string early.
    QTest::newRow("control characters")
        << QStringLiteral("a\nb\tc\u0000.txt") << QStringLiteral("a_b_c_.txt");
    // The emoji takes units 180 and 181. A plain cut at 180 would keep half of it, so the result
    // stops at 179.
    QTest::newRow("a cut never splits a surrogate pair")
        << QString(179, QLatin1Char('a')) + QStringLiteral("😀") + QString(50, QLatin1Char('b'))
        << QString(179, QLatin1Char('a'));

    // Linux allows 255 bytes a name: 243 leave room for " (N)".
    const QString zhe(1, QChar(0x0436)); // two bytes in UTF-8
    // 159 units are within the first cap, so only the bytes count: 243 less 4 for ".txt" leaves
    // 239, which holds 119 two-byte letters. The result has 242 bytes.
    QTest::newRow("155 Cyrillic letters are cut in bytes, extension kept")
        << zhe.repeated(155) + QStringLiteral(".txt") << zhe.repeated(119) + QStringLiteral(".txt");
    QTest::newRow("three-byte letters fill the bytes exactly")
        << QStringLiteral("中").repeated(100) << QStringLiteral("中").repeated(81);
    // 239 bytes remain beside ".txt", enough for 59 characters of four bytes (236). A sixtieth
    // would bring the name to 244.
    QTest::newRow("four-byte characters are cut whole") << QStringLiteral("😀").repeated(100)
            + QStringLiteral(".txt") << QStringLiteral("😀").repeated(59) + QStringLiteral(".txt");
    QTest::newRow("a two-byte letter across the cap is left out")
        << zhe.repeated(150) << zhe.repeated(121);

    // Blanks before the dot don't hide a device name from the check, yet they stay in the result.
    QTest::newRow("blanks before the extension of a device")
        << QStringLiteral("con .txt") << QStringLiteral("velunt-con .txt");
    QTest::newRow("superscript COM")
        << QStringLiteral("COM¹.txt") << QStringLiteral("velunt-COM¹.txt");
    QTest::newRow("superscript LPT") << QStringLiteral("lpt³") << QStringLiteral("velunt-lpt³");
    QTest::newRow("console input") << QStringLiteral("CONIN$") << QStringLiteral("velunt-CONIN$");
    QTest::newRow("console output")
        << QStringLiteral("conout$.log") << QStringLiteral("velunt-conout$.log");
    // The added prefix counts towards the cap: 7 for "velunt-", 4 for "con." and 169 letters make
    // 180.
    QTest::newRow("a long device name stays within the cap")
        << QStringLiteral("con.") + QString(300, QLatin1Char('x'))
        << QStringLiteral("velunt-con.") + QString(169, QLatin1Char('x'));

    // This character makes the text after it display backwards, so the name would seem to end in
    // "txt" while it really ends in "exe".
    QTest::newRow("right-to-left override")
        << QStringLiteral("evil\u202Etxt.exe") << QStringLiteral("evil_txt.exe");
    QTest::newRow("zero-width and isolates")
        << QStringLiteral("\u200Ba\u200Fb\u202Ac\u2066d\u2069.txt")
        << QStringLiteral("_a_b_c_d_.txt");
    // U+200A comes right before U+200B, and U+202F right after U+202E, so the row catches a range
    // that is one character too wide.
    QTest::newRow("visible spaces beside the ranges stay")
        << QStringLiteral("a\u200Ab\u202Fc.txt") << QStringLiteral("a\u200Ab\u202Fc.txt");
}

void FileTransferTest::safeLocalFilename()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    const QString safe = _safeLocalFilename(suggested);
    QCOMPARE(safe, expected);
    QVERIFY(safe.size() <= 180);
    // The 12 bytes left up to 255 hold a blank, two brackets and a counter of up to nine digits.
    QVERIFY(safe.toUtf8().size() <= 243);
}

// The function hands back an open file and not just a name, so a name is taken on disk once the
// call returns. That is why the second call gets (3) although nothing has been written to (2) yet.
void FileTransferTest::uniqueNamesCountUpAndNeverOverwrite()
{
    QTemporaryDir root;
    const QDir folder(root.filePath(QStringLiteral("new/nested")));
    QVERIFY(QDir().mkpath(folder.path()));
    writeFile(folder, QStringLiteral("report.pdf"), "keep me");
    writeFile(folder, QStringLiteral("report (1).pdf"), "and me");

    auto chosen = _uniqueDownloadFile(folder.path(), QStringLiteral("report.pdf"));
    QCOMPARE(QFileInfo(chosen->fileName()).fileName(), QStringLiteral("report (2).pdf"));
    QVERIFY(chosen->isOpen());
    QCOMPARE(readFile(folder.filePath(QStringLiteral("report.pdf"))), QByteArray("keep me"));

    // A name that exists once chosen is taken no more: the next one is the next free.
    auto next = _uniqueDownloadFile(folder.path(), QStringLiteral("report.pdf"));
    QCOMPARE(QFileInfo(next->fileName()).fileName(), QStringLiteral("report (3).pdf"));
    // A counter already in the name is not read as one: the result is "report (1) (1).pdf", not
    // "report (4).pdf".
    auto bare = _uniqueDownloadFile(folder.path(), QStringLiteral("report (1).pdf"));
    QCOMPARE(QFileInfo(bare->fileName()).fileName(), QStringLiteral("report (1) (1).pdf"));

    // A link to nothing holds its name, and is not followed.
    const QString nowhere = root.filePath(QStringLiteral("gone/target.txt"));
    QVERIFY(QFile::link(nowhere, folder.filePath(QStringLiteral("link.txt"))));
    std::unique_ptr<QFile> past;
    // QFile::exists follows links and answers false for this one, so such a check alone would take
    // "link.txt" for free. Opening it would then fail, since the folder "gone" is not there; a
    // call that doesn't throw shows that the link was passed over.
    QVERIFY_THROWS_NO_EXCEPTION(
        past = _uniqueDownloadFile(folder.path(), QStringLiteral("link.txt")));
    QCOMPARE(QFileInfo(past->fileName()).fileName(), QStringLiteral("link (1).txt"));
    QVERIFY(!QFileInfo::exists(nowhere));

    // Missing folders are made; a name without an extension counts on its end.
    const QString missing = root.filePath(QStringLiteral("a/b/c"));
    auto first = _uniqueDownloadFile(missing, QStringLiteral("README"));
    auto second = _uniqueDownloadFile(missing, QStringLiteral("README"));
    QCOMPARE(QFileInfo(second->fileName()).fileName(), QStringLiteral("README (1)"));
    QCOMPARE(QFileInfo(first->fileName()).absolutePath(), QDir(missing).absolutePath());

    // A folder that cannot be made is an error, not a file elsewhere.
    writeFile(QDir(root.path()), QStringLiteral("plain"), "x");
    // "plain" is a file, so no folder can be made beneath it, whatever rights the test runs with.
    QVERIFY_THROWS_EXCEPTION(VeluntIoError,
        _uniqueDownloadFile(root.filePath(QStringLiteral("plain/sub")), QStringLiteral("x.txt")));
}

// The whole body is compared byte for byte. The boundary differs from run to run, so it is read
// from the content-type header and put into the expected text.
void FileTransferTest::multipartBytesAreExact()
{
    CannedServer server([](const RecordedRequest &) {
        return json(201, R"({"id":"f1","original_name":"my résumé.txt"})");
    });
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    // The content is 10 bytes long and holds a line break followed by two dashes, much like the
    // start of a boundary, to show that file bytes pass through unchanged.
    const QString path
        = writeFile(QDir(folder.path()), QStringLiteral("my résumé.txt"), "hello\r\n--x");

    // Quotes and backslashes are escaped in a field's name, where they would end the quoted text
    // early, but not in its value.
    const MultipartFields fields { { QStringLiteral("content_language"), QStringLiteral("ru") },
        { QStringLiteral("odd \"key\" \\ here"), QStringLiteral("value \"as is\" \\") } };
    const QJsonObject answer = runTask(
        api->_sendMultipartFile(QStringLiteral("/cloud/files"), path, fields, [](double) {}));
    QCOMPARE(answer.value(QStringLiteral("id")).toString(), QStringLiteral("f1"));

    QCOMPARE(server.requests.size(), 1);
    const RecordedRequest &sent = server.requests.first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, QStringLiteral("/api/cloud/files"));
    const QByteArray contentType = sent.headers.value("content-type");
    QVERIFY2(contentType.startsWith("multipart/form-data; boundary=----velunt-"), contentType);
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    // "----velunt-" is 11 characters long and a time follows it. A count of milliseconds would be
    // a thousand times smaller and fail this check.
    QVERIFY(boundary.mid(11).toLongLong() > 1'600'000'000'000'000LL); // microseconds
    QCOMPARE(sent.headers.value("x-velunt-file-size"), QByteArray("10"));
    QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer old-access"));
    QVERIFY(!sent.headers.value("x-velunt-device-id").isEmpty());

    // The file name goes out twice, as raw UTF-8 and percent-encoded in "filename*". The line
    // break before each boundary belongs to the boundary, not to the content ahead of it.
    const QByteArray expected = "--" + boundary
        + "\r\n"
          "Content-Disposition: form-data; name=\"content_language\"\r\n\r\n"
          "ru\r\n"
          "--"
        + boundary
        + "\r\n"
          "Content-Disposition: form-data; name=\"odd \\\"key\\\" \\\\ here\"\r\n\r\n"
          "value \"as is\" \\\r\n"
          "--"
        + boundary
        + "\r\n"
          "Content-Disposition: form-data; name=\"upload\"; filename=\"my "
          "r\xC3\xA9sum\xC3\xA9.txt\";"
          " filename*=UTF-8''my%20r%C3%A9sum%C3%A9.txt\r\n"
          "Content-Type: application/octet-stream\r\n\r\n"
          "hello\r\n--x"
          "\r\n--"
        + boundary + "--\r\n";
    QCOMPARE(sent.body, expected);
    QCOMPARE(sent.headers.value("content-length"), QByteArray::number(expected.size()));
}

void FileTransferTest::emptyFileReportsStartAndEndOnly()
{
    CannedServer server([](const RecordedRequest &) { return json(200, R"(["stored"])"); });
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    const QString path = writeFile(QDir(folder.path()), QStringLiteral("empty.bin"), {});
    QList<double> reported;
    const QJsonObject answer = runTask(api->_sendMultipartFile(QStringLiteral("/cloud/files"), path,
        {}, [&](double fraction) { reported.append(fraction); }));
    // With a size of zero there is no share to work out between the two ends, so exactly these two
    // reports are due.
    QCOMPARE(reported, (QList<double> { 0.0, 1.0 }));
    QCOMPARE(server.requests.first().headers.value("x-velunt-file-size"), QByteArray("0"));
    // A non-object answer arrives wrapped.
    QCOMPARE(answer.value(QStringLiteral("data")).toArray().first().toString(),
        QStringLiteral("stored"));
}

void FileTransferTest::uploadProgressRisesPerChunk()
{
    ThrottledReadServer server;
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    // Larger than what the loopback's socket buffers take at once, and slow
    // enough to outlast Qt's 100 ms between progress signals a few times.
    const QByteArray bytes = patternBytes(24 * 1024 * 1024);
    const QString path = writeFile(QDir(folder.path()), QStringLiteral("big.bin"), bytes);
    QList<double> reported;
    runTask(api->_sendMultipartFile(QStringLiteral("/cloud/files"), path, {},
        [&](double fraction) { reported.append(fraction); }));
    // Start and end alone would make two reports, so more than three means that at least two came
    // from the sending itself.
    QVERIFY2(reported.size() > 3, qPrintable(QString::number(reported.size())));
    QCOMPARE(reported.first(), 0.0);
    QCOMPARE(reported.last(), 1.0);
    QVERIFY(ascending(reported));
    QVERIFY(std::any_of(reported.begin(), reported.end(), [](double f) { return f > 0 && f < 1; }));
    // The file has to arrive as one unbroken run, with nothing missing or repeated between chunks.
    QVERIFY(server.received.contains(bytes));
}

void FileTransferTest::uploadOfAMissingFileFailsBeforeSending()
{
    CannedServer server;
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    try {
        runTask(api->_sendMultipartFile(QStringLiteral("/cloud/files"),
            folder.filePath(QStringLiteral("gone.txt")), {}, [](double) {}));
        // Reached only when the upload threw nothing; an exception of another type leaves the slot
        // and fails the test as well.
        QFAIL("a missing file was uploaded");
    } catch (const VeluntIoError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("No such file")), qPrintable(error.text()));
    }
    // Not even a request head went out, so the file's absence was noticed before the client
    // contacted the server.
    QCOMPARE(server.requests.size(), 0);
}

// The first attempt goes out with an expired token: one refresh, then the
// whole transfer once more with the new one (the upload from its first byte).
void FileTransferTest::unauthorizedTransfersRefreshOnceAndRetry()
{
    // The refresh has to be matched first: it is sent while the client doesn't have the new token
    // yet, so the check below it would refuse it.
    CannedServer server([](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh"))
            return json(200, freshPair);
        if (request.headers.value("authorization") != "Bearer new-access")
            return json(401, R"({"detail":"token_expired"})");
        if (request.method == "GET")
            return CannedAnswer { 200, "downloaded bytes", {}, 0 };
        return json(201, R"({"id":"f1"})");
    });
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    const QString path = writeFile(QDir(folder.path()), QStringLiteral("up.txt"), "upload bytes");
    QList<double> reported;
    runTask(api->_sendMultipartFile(QStringLiteral("/cloud/files"), path, {},
        [&](double fraction) { reported.append(fraction); }));
    QCOMPARE(server.count(QStringLiteral("/api/cloud/files")), 2);
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 1);
    const QByteArray firstBody = server.requests.at(0).body;
    // Request 0 is the refused upload, 1 the refresh and 2 the retry.
    const QByteArray retriedBody = server.requests.at(2).body;
    QVERIFY(retriedBody.contains("\r\n\r\nupload bytes\r\n--"));
    // Only the sizes are compared, because the boundary holds a time and may differ between the
    // attempts, though not in length.
    QCOMPARE(retriedBody.size(), firstBody.size());
    QCOMPARE(reported.count(0.0), 2); // the second attempt starts again
    QCOMPARE(reported.last(), 1.0);

    // The download's token has expired as well.
    runTask(api->setTokenPair({ QStringLiteral("old-access"), QStringLiteral("old-refresh") }));
    const QString saveTo = folder.filePath(QStringLiteral("downloads"));
    const QString saved = runTask(api->_downloadToFile(QStringLiteral("/cloud/files/f1/download"),
        saveTo, QStringLiteral("notes.txt"), [](double) {}));
    QCOMPARE(server.count(QStringLiteral("/api/cloud/files/f1/download")), 2);
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 2);
    // The folder didn't exist before the call. One file under its plain name shows that the
    // refused attempt left neither its error text nor a taken name behind, which would have led to
    // "notes (1).txt".
    QCOMPARE(QDir(saveTo).entryList(QDir::Files), QStringList { QStringLiteral("notes.txt") });
    QCOMPARE(readFile(saved), QByteArray("downloaded bytes"));
    QCOMPARE(
        server.requests.last().headers.value("accept"), QByteArray("application/octet-stream"));
}

void FileTransferTest::downloadWritesTheAnswerWithProgress()
{
    const QByteArray bytes = patternBytes(8 * 1024 * 1024);
    // The handler refers to the bytes and doesn't copy them when it is made, so they are declared
    // before the server and outlive it.
    CannedServer server([&](const RecordedRequest &) {
        return CannedAnswer { 200, bytes, {}, 0 };
    });
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    QList<double> reported;
    const QString saved
        = runTask(api->_downloadToFile(QStringLiteral("/cloud/files/f%2F1/download"), folder.path(),
            QStringLiteral("../movie.mp4"), [&](double fraction) { reported.append(fraction); }));
    // The suggested "../movie.mp4" loses its folder part, so the file stays inside the chosen
    // folder; the path comes back with the platform's own separators.
    QCOMPARE(saved, QDir::toNativeSeparators(folder.filePath(QStringLiteral("movie.mp4"))));
    QCOMPARE(readFile(saved), bytes);
    QCOMPARE(reported.first(), 0.0);
    QCOMPARE(reported.last(), 1.0);
    QVERIFY(ascending(reported));
    QVERIFY(std::any_of(reported.begin(), reported.end(), [](double f) { return f > 0 && f < 1; }));
}

void FileTransferTest::downloadWithoutLengthReportsStartAndEnd()
{
    // Without a Content-Length the body ends where the connection closes. The total is unknown
    // until then, so no fraction between 0 and 1 can be given.
    ScriptedSocketServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length here");
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    QList<double> reported;
    const QString saved = runTask(api->_downloadToFile(QStringLiteral("/f"), folder.path(),
        QStringLiteral("a.txt"), [&](double fraction) { reported.append(fraction); }));
    QCOMPARE(readFile(saved), QByteArray("no length here"));
    QCOMPARE(reported, (QList<double> { 0.0, 1.0 }));
}

void FileTransferTest::failedDownloadsLeaveNoFile_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("errorKind");
    // Half of the promised 100000 bytes arrive before the close. The stated length is what makes
    // this an error: without it the same close would be a regular end.
    QTest::newRow("connection dropped mid-body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(50000, 'x'))
        << QStringLiteral("network");
    const QByteArray refusal = R"({"detail":"file_not_found"})";
    QTest::newRow("not found") << QByteArray(
        "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(refusal.size()) + "\r\n\r\n" + refusal)
                               << QStringLiteral("api");
}

void FileTransferTest::failedDownloadsLeaveNoFile()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, errorKind);
    ScriptedSocketServer server(answer);
    auto api = makeApi(server.baseUrl());
    QTemporaryDir folder;
    // Stays empty if the download throws nothing, so the comparison below then fails as well.
    QString kind;
    try {
        runTask(api->_downloadToFile(
            QStringLiteral("/f"), folder.path(), QStringLiteral("a.bin"), [](double) {}));
    } catch (const VeluntNetworkError &) {
        kind = QStringLiteral("network");
    } catch (const VeluntApiException &error) {
        kind = QStringLiteral("api");
        QCOMPARE(error.detail.toString(), QStringLiteral("file_not_found"));
    }
    QCOMPARE(kind, errorKind);
    // Hidden files are listed too, so a partial file under a name with a leading dot would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(FileTransferTest)
#include "tst_file_transfer.moc"
