// The cloud file routes of the dev server, spoken to over raw loopback HTTP:
// multipart uploads parsed from disk, downloads with their length, deletes,
// owners only, and the size limits refused before a body is read.
#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace {

// The Content-Type header carries this value as it stands, while the body puts two more dashes
// before each use, so a delimiter line begins with six.
const QByteArray boundary = "----test-boundary";

// Builds a body with the language field ahead of the file. A null language leaves that field out
// altogether; an empty but non-null one would still send it, with no value.
QByteArray multipart(const QString &fileName, const QByteArray &bytes, const QByteArray &language)
{
    QByteArray body;
    if (!language.isNull())
        body += "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"content_language\"\r\n\r\n" + language
            + "\r\n";
    // The name goes out twice. Quotes are not escaped in the plain filename, so a name that holds
    // them survives intact only in the percent-encoded filename*.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\""
        + fileName.toUtf8() + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName)
        + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The CRLF before the closing delimiter belongs to the delimiter and not to the file, which is
    // why the stored size can be compared with bytes.size().
    return body + bytes + "\r\n--" + boundary + "--\r\n";
}

// Content-Length is taken from the body actually passed, so a damaged or shortened body still
// makes a complete HTTP request and fails in the multipart parsing. Each line in extraHeaders must
// bring its own CRLF.
QByteArray uploadRequest(const QString &token, const QByteArray &body,
    const QByteArray &extraHeaders = {},
    const QByteArray &contentType = "multipart/form-data; boundary=" + boundary)
{
    return requestHead("POST", "/api/cloud/files",
               "Authorization: Bearer " + token.toLatin1() + "\r\nContent-Type: " + contentType
                   + "\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\nConnection: close\r\n" + extraHeaders)
        + body;
}

// A body that is not a JSON object gives an empty object, so later lookups return defaults and the
// comparison fails instead of the helper.
QJsonObject jsonOf(const RawReply &reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

// A reply without a detail gives an empty string. Successful uploads therefore read as "201 " with
// a trailing space where status and detail are joined.
QString detailOf(const RawReply &reply)
{
    return jsonOf(reply).value(QStringLiteral("detail")).toString();
}

// The path needs its /api prefix here, unlike the paths given to ApiClient. An empty token still
// sends the Authorization header, with nothing after Bearer.
RawReply authorized(
    quint16 port, const QByteArray &method, const QString &path, const QString &token)
{
    return rawRequest(port,
        requestHead(method, path.toUtf8(),
            "Authorization: Bearer " + token.toLatin1() + "\r\nConnection: close\r\n"));
}

// A literal's bytes, NUL characters inside it included.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the terminating NUL, so "a\0b" has N = 4 and gives 3 bytes. Without the explicit
    // length QByteArray would stop at the first NUL.
    return QByteArray(text, qsizetype(N - 1));
}

QStringList filesIn(const QString &folder)
{
    // A folder that does not exist gives the same empty list as an empty one. Entries come sorted
    // by name, so two listings can be compared directly.
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and m_server keeps its files between
// them. The owner test counts exactly one stored file, so it has to come before the other tests
// that upload to m_server. Fresh accounts keep listings and quotas apart, but not the folders on
// disk.
class CloudFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void uploadListDownloadDeleteForTheOwnerOnly();
    void kindsFollowTheExtension();
    void controlCharactersInNamesBecomeUnderscores();
    void badBodiesAreRefused();
    void limitsAreRefusedBeforeTheBody();
    void limitsHoldAgainstAnUnderstatedSize();
    void startRemovesWhatAKilledUploadLeft();

private:
    // The counter runs across all servers, so no address is registered twice within a run.
    TestAccount newAccount(DevServerProcess &server)
    {
        ApiClient api;
        api.setBaseUrl(server.baseUrl());
        return api.registerAccount(QStringLiteral("user%1@files.test").arg(++m_accounts));
    }

    DevServerProcess m_server;
    // The file limit lies below the quota so that each refusal can be reached alone. The quota
    // counts per account: the two limit tests store 500 and 1000 bytes here, more than 1000
    // together.
    DevServerProcess m_smallServer { { QStringLiteral("--cloud-quota"), QStringLiteral("1000"),
        QStringLiteral("--max-file-size"), QStringLiteral("600") } };
    int m_accounts = 0;
};

void CloudFilesTest::initTestCase()
{
    // A failure in initTestCase keeps the remaining tests from running, so the server's own output
    // is given as the message.
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    QVERIFY2(m_smallServer.start(), qPrintable(m_smallServer.output()));
}

void CloudFilesTest::uploadListDownloadDeleteForTheOwnerOnly()
{
    const TestAccount owner = newAccount(m_server);
    const TestAccount other = newAccount(m_server);
    // Without a valid second account, the empty listing and the refusals below would prove nothing
    // about ownership.
    QVERIFY(!other.accessToken.isEmpty());
    const quint16 port = m_server.port();
    // The content ends in CRLF and the first ten characters of a delimiter line. A parser that
    // reads in pieces has to recognise the false start and give those bytes back to the file.
    const QByteArray bytes = patternChunk(0, 300000) + "\r\n--" + boundary.left(8);
    // Parent folders, Cyrillic letters, quotes and an upper-case extension in one name: it must
    // come back unchanged, have no say in where the bytes are stored, and still count as a book.
    const QString name = QStringLiteral("../../Отчёт \"final\".PDF");

    const RawReply stored
        = rawRequest(port, uploadRequest(owner.accessToken, multipart(name, bytes, "en")));
    QCOMPARE(stored.status, 201);
    const QJsonObject file = jsonOf(stored);
    const QString id = file.value(QStringLiteral("id")).toString();
    QCOMPARE(file.value(QStringLiteral("original_name")).toString(), name);
    QCOMPARE(file.value(QStringLiteral("file_type")).toString(), QStringLiteral("book"));
    QCOMPARE(file.value(QStringLiteral("size_bytes")).toInteger(), bytes.size());
    QCOMPARE(file.value(QStringLiteral("content_language")).toString(), QStringLiteral("en"));

    // The bytes lie under a name of the server's choosing; the body is gone.
    const QString cloud = m_server.dataDir() + QStringLiteral("/cloud");
    QCOMPARE(filesIn(cloud).size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                .match(filesIn(cloud).first())
                .hasMatch());
    QCOMPARE(filesIn(m_server.dataDir() + QStringLiteral("/uploads")), QStringList());

    ApiClient api;
    api.setBaseUrl(m_server.baseUrl());
    QCOMPARE(api.get(QStringLiteral("/cloud/files"), owner.accessToken).array().size(), 1);
    QCOMPARE(api.get(QStringLiteral("/cloud/files"), other.accessToken).array().size(), 0);

    const QString download = QStringLiteral("/api/cloud/files/%1/download").arg(id);
    const RawReply fetched = authorized(port, "GET", download, owner.accessToken);
    QCOMPARE(fetched.status, 200);
    QCOMPARE(fetched.contentLength, bytes.size());
    QVERIFY(fetched.body == bytes);

    // Another user learns nothing: the file is unknown to them.
    const QString item = QStringLiteral("/api/cloud/files/%1").arg(id);
    QCOMPARE(detailOf(authorized(port, "GET", download, other.accessToken)),
        QStringLiteral("file_not_found"));
    // The file still exists at this point, so the 404 comes from ownership. The owner's delete
    // succeeding below shows that this one removed nothing.
    QCOMPARE(authorized(port, "DELETE", item, other.accessToken).status, 404);
    // A missing token is told apart from a foreign one: 401 here, 404 for the other user.
    QCOMPARE(authorized(port, "GET", download, QString()).status, 401);

    QCOMPARE(authorized(port, "DELETE", item, owner.accessToken).status, 200);
    // The bytes must be off the disk by the time the delete is answered, not merely gone from the
    // listing.
    QCOMPARE(filesIn(cloud), QStringList());
    QCOMPARE(authorized(port, "GET", download, owner.accessToken).status, 404);
    QCOMPARE(authorized(port, "DELETE", item, owner.accessToken).status, 404);
}

void CloudFilesTest::kindsFollowTheExtension()
{
    const TestAccount owner = newAccount(m_server);
    // Case is ignored and the last extension decides, so backup.tar.gz is judged by gz. The bare
    // name pdf has no dot and therefore no extension, which makes it unknown.
    const QList<QPair<QString, QString>> cases { { QStringLiteral("clip.MP4"),
                                                     QStringLiteral("video") },
        { QStringLiteral("song.flac"), QStringLiteral("music") },
        { QStringLiteral("photo.jpeg"), QStringLiteral("photo") },
        { QStringLiteral("backup.tar.gz"), QStringLiteral("archive") },
        { QStringLiteral("novel.epub"), QStringLiteral("book") },
        { QStringLiteral("Makefile"), QStringLiteral("unknown") },
        { QStringLiteral("pdf"), QStringLiteral("unknown") } };
    for (const auto &[name, kind] : cases) {
        // The null language leaves the field out, and the server then reports "und".
        const RawReply stored = rawRequest(
            m_server.port(), uploadRequest(owner.accessToken, multipart(name, "x", QByteArray())));
        QCOMPARE(jsonOf(stored).value(QStringLiteral("file_type")).toString(), kind);
        QCOMPARE(jsonOf(stored).value(QStringLiteral("content_language")).toString(),
            QStringLiteral("und"));
    }
}

// The file's parameters as a sender wrote them, malformed ones too.
void CloudFilesTest::controlCharactersInNamesBecomeUnderscores()
{
    const TestAccount owner = newAccount(m_server);
    // Each control character becomes one underscore, counted after decoding: %7F is one and %C2%85
    // is the single character U+0085, so del%7F%C2%85 gives del__. An unclosed quote runs to the
    // end of the header, and backslash escapes inside quotes are undone.
    const QList<std::pair<QByteArray, QString>> cases {
        { bytesOf("filename=\"a\0b.txt\""), QStringLiteral("a_b.txt") },
        { bytesOf("filename*=UTF-8''a%00b.txt"), QStringLiteral("a_b.txt") },
        { bytesOf("filename=\"\x1b[31mred\tbell\x07.txt\""), QStringLiteral("_[31mred_bell_.txt") },
        { bytesOf("filename*=UTF-8''del%7F%C2%85.txt"), QStringLiteral("del__.txt") },
        { bytesOf("filename=\"unclosed.txt"), QStringLiteral("unclosed.txt") },
        { bytesOf("filename=\"say \\\"hi\\\".txt\""), QStringLiteral("say \"hi\".txt") },
    };
    for (const auto &[parameters, expected] : cases) {
        // The parameters are placed in the header untouched, since multipart() would encode the
        // name and add its own quotes. The part has no Content-Type and is accepted all the same.
        const QByteArray body = "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"upload\"; " + parameters
            + "\r\n\r\nx\r\n--" + boundary + "--\r\n";
        const RawReply stored = rawRequest(m_server.port(), uploadRequest(owner.accessToken, body));
        QCOMPARE(stored.status, 201);
        QCOMPARE(jsonOf(stored).value(QStringLiteral("original_name")).toString(), expected);
    }
}

void CloudFilesTest::badBodiesAreRefused()
{
    const TestAccount owner = newAccount(m_server);
    const quint16 port = m_server.port();
    const QString cloud = m_server.dataDir() + QStringLiteral("/cloud");
    // Earlier tests leave files on this server, so the check at the end compares with this listing
    // and not with an empty folder.
    const QStringList storedBefore = filesIn(cloud);
    const auto refusal = [&](const QByteArray &request) {
        const RawReply reply = rawRequest(port, request);
        return QStringLiteral("%1 %2").arg(reply.status).arg(detailOf(reply));
    };
    QCOMPARE(refusal(uploadRequest(owner.accessToken, "not multipart at all")),
        QStringLiteral("400 invalid_multipart"));
    // Ten bytes off the end remove "undary--" and the CRLF. The closing delimiter is never
    // completed, though Content-Length matches what is sent.
    QCOMPARE(refusal(uploadRequest(
                 owner.accessToken, multipart(QStringLiteral("a.txt"), "x", "en").chopped(10))),
        QStringLiteral("400 invalid_multipart"));
    QCOMPARE(refusal(uploadRequest(owner.accessToken, "{}", {}, "application/json")),
        QStringLiteral("415 multipart_form_data_required"));
    // The multipart form is sound here and in the next case, so the answer is 422 for the content
    // and not 400 for the syntax.
    QCOMPARE(refusal(uploadRequest(
                 owner.accessToken, multipart(QStringLiteral("a.txt"), "x", "en';--"))),
        QStringLiteral("422 invalid_content_language"));
    const QByteArray fieldOnly = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"content_language\"\r\n\r\nen\r\n--" + boundary
        + "--\r\n";
    QCOMPARE(
        refusal(uploadRequest(owner.accessToken, fieldOnly)), QStringLiteral("422 missing_upload"));
    // No refusal may leave anything behind, neither a stored file nor a partly received body.
    QCOMPARE(filesIn(cloud), storedBefore);
    QCOMPARE(filesIn(m_server.dataDir() + QStringLiteral("/uploads")), QStringList());
}

// Quota 1000 bytes, files of at most 600: a head that announces too much is
// answered at once, with nothing of its body sent.
void CloudFilesTest::limitsAreRefusedBeforeTheBody()
{
    const TestAccount owner = newAccount(m_smallServer);
    const quint16 port = m_smallServer.port();
    // The 300 extra bytes in Content-Length stand for the multipart framing around the file. None
    // of the body is ever sent, so a server that waited for it would have nothing to answer.
    const auto headOnly = [&](qint64 fileSize) {
        const QByteArray head = requestHead("POST", "/api/cloud/files",
            "Authorization: Bearer " + owner.accessToken.toLatin1()
                + "\r\nContent-Type: multipart/form-data; boundary=" + boundary
                + "\r\nX-Velunt-File-Size: " + QByteArray::number(fileSize)
                + "\r\nContent-Length: " + QByteArray::number(fileSize + 300) + "\r\n");
        const RawReply reply = rawRequest(port, head);
        return QStringLiteral("%1 %2").arg(reply.status).arg(detailOf(reply));
    };
    // One byte over the file limit but well inside the quota, so only the file limit can refuse
    // it.
    QCOMPARE(headOnly(601), QStringLiteral("413 file_too_large"));
    const QByteArray fiveHundred(500, 'a');
    QCOMPARE(
        rawRequest(port,
            uploadRequest(owner.accessToken, multipart(QStringLiteral("a.bin"), fiveHundred, "en"),
                "X-Velunt-File-Size: 500\r\n"))
            .status,
        201);
    // The 500 bytes just stored leave 500 free. 501 is within the 600 allowed for one file, so the
    // quota is what refuses it.
    QCOMPARE(headOnly(501), QStringLiteral("413 storage_quota_exceeded"));
    QCOMPARE(filesIn(m_smallServer.dataDir() + QStringLiteral("/uploads")), QStringList());
}

// A client that announces less than it sends is still held to the limits.
void CloudFilesTest::limitsHoldAgainstAnUnderstatedSize()
{
    const TestAccount owner = newAccount(m_smallServer);
    const quint16 port = m_smallServer.port();
    const auto send = [&](qsizetype size) {
        const RawReply reply = rawRequest(port,
            uploadRequest(owner.accessToken,
                multipart(QStringLiteral("b.bin"), QByteArray(size, 'b'), "en"),
                "X-Velunt-File-Size: 1\r\n"));
        return QStringLiteral("%1 %2").arg(reply.status).arg(detailOf(reply));
    };
    // The order carries the sums: the refused 601 uses no quota, 600 fits exactly and leaves 400,
    // 401 is one too many, and 400 fills the quota to the last byte. Both limits are inclusive.
    QCOMPARE(send(601), QStringLiteral("413 file_too_large"));
    QCOMPARE(send(600).left(3), QStringLiteral("201"));
    QCOMPARE(send(401), QStringLiteral("413 storage_quota_exceeded"));
    QCOMPARE(send(400).left(3), QStringLiteral("201"));
    ApiClient api;
    api.setBaseUrl(m_smallServer.baseUrl());
    // Only the two accepted uploads are listed; the refused ones left no entry.
    QCOMPARE(api.get(QStringLiteral("/cloud/files"), owner.accessToken).array().size(), 2);
}

// A server killed mid-upload leaves the body it was receiving in the upload
// folder, and one killed between saving a file and committing its row leaves
// bytes no row names; the next start removes both and keeps every stored file.
void CloudFilesTest::startRemovesWhatAKilledUploadLeft()
{
    // This test kills its server, so it runs one of its own and leaves the shared ones alone.
    DevServerProcess server;
    QVERIFY(server.start());
    const TestAccount owner = newAccount(server);
    const QByteArray kept = patternChunk(0, 5000);
    const RawReply stored = rawRequest(server.port(),
        uploadRequest(owner.accessToken, multipart(QStringLiteral("kept.bin"), kept, "en")));
    QCOMPARE(stored.status, 201);
    const QString uploads = server.dataDir() + QStringLiteral("/uploads");
    const QString cloud = server.dataDir() + QStringLiteral("/cloud");
    const QStringList keptFiles = filesIn(cloud);
    QCOMPARE(keptFiles.size(), 1);

    const QByteArray body
        = multipart(QStringLiteral("cut.bin"), patternChunk(0, 4 * 1024 * 1024), "en");
    const QByteArray request = uploadRequest(owner.accessToken, body);
    const int upload = connectLoopback(server.port());
    // Only half the request is sent while Content-Length announces all of it, so the server is
    // still waiting for the rest when it is killed.
    QVERIFY(sendAll(upload, request.left(request.size() / 2)));
    // The kill has to wait until part of the body is on disk; otherwise there might be nothing for
    // the next start to remove.
    QVERIFY(waitUntil([&] {
        const QFileInfoList parts = QDir(uploads).entryInfoList({ QStringLiteral("*.part") });
        return !parts.isEmpty() && parts.first().size() > 0;
    }));
    // The kill comes before the socket is closed. In the other order the server could notice the
    // broken connection and tidy up by itself.
    server.kill();
    ::close(upload);
    // The name has the same 32 hex digits as a stored file, so only the lack of a row tells it
    // apart.
    QFile unclaimed(cloud + QStringLiteral("/0123456789abcdef0123456789abcdef"));
    QVERIFY(unclaimed.open(QIODevice::WriteOnly));
    unclaimed.write("saved, never committed");
    // Closing flushes the bytes to disk before the server starts again.
    unclaimed.close();

    // The same object starts again on the same data folder, so the account, its token and the kept
    // file must all outlast the kill.
    QVERIFY(server.start());
    QCOMPARE(filesIn(uploads), QStringList());
    QCOMPARE(filesIn(cloud), keptFiles);
    const QString id = jsonOf(stored).value(QStringLiteral("id")).toString();
    // The port is asked for again after the restart, while the id and the token come from before
    // it.
    const RawReply fetched = authorized(server.port(), "GET",
        QStringLiteral("/api/cloud/files/%1/download").arg(id), owner.accessToken);
    QCOMPARE(fetched.status, 200);
    QVERIFY(fetched.body == kept);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(CloudFilesTest)
#include "tst_cloud_files.moc"
