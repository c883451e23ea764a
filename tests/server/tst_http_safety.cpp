// What keeps a web page in the developer's browser, or anyone else on the
// machine, from taking over accounts on a running dev server.

#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

// The address and purpose are used again further on: the mail must be addressed to it, and its
// code must register that same address.
const QByteArray codeRequest = R"({"email":"page@test.local","purpose":"register"})";

// A missing key gives an empty string instead of an error, so callers check the status of the
// reply where it matters.
QString tokenOf(const Reply &reply, const char *key)
{
    return reply.object().value(QString::fromLatin1(key)).toString();
}

// Readable and writable by the owner, nothing for the group or others.
bool isPrivate(QFile::Permissions permissions)
{
    // The owner's execute bit is not in this mask, because a folder needs it. Modes 0600 and 0700
    // pass, while 0640 fails on the group's read bit.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return (permissions & others) == QFile::Permissions()
        && permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// One server, started in initTestCase, serves most of the tests. They share its accounts and its
// data folder, so each test uses addresses of its own. Tests that need other start options launch
// a separate process instead. Raw requests are used where the Host or Content-Type header is the
// point, and the API client where sessions are.
class HttpSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs none of the test functions when initTestCase fails, so the others can rely
        // on a running server.
        QVERIFY(m_server.start());
        m_api.setBaseUrl(m_server.baseUrl());
    }

    void requestsFromOutsideTheLoopbackNamesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("a rebound domain") << QByteArray("attacker.example") << 403;
        QTest::newRow("a rebound domain on our port")
            << QByteArray("attacker.example:{port}") << 403;
        // The port in the header need not be the server's own, since a local proxy listens on
        // another one. Only the name decides.
        QTest::newRow("loopback through a local proxy") << QByteArray("127.0.0.1:1") << 200;
        // Contains the loopback address as part of a longer name, so a check that merely searched
        // for it would let this through.
        QTest::newRow("a rebound domain without a port")
            << QByteArray("rebound.127.0.0.1.example") << 403;
        QTest::newRow("loopback address") << QByteArray("127.0.0.1:{port}") << 200;
        QTest::newRow("localhost") << QByteArray("localhost") << 200;
    }

    void requestsFromOutsideTheLoopbackNamesAreRefused()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        // The port is known only from the running server, so the rows carry a placeholder. Rows
        // without one stay as they are.
        host.replace("{port}", QByteArray::number(m_server.port()));
        const QByteArray email
            = QByteArray(QTest::currentDataTag()).replace(' ', '-') + "@test.local";
        const QByteArray body = "{\"email\":\"" + email + "\",\"purpose\":\"login\"}";
        const RawReply reply = rawRequest(m_server.port(),
            requestHead("POST", "/api/auth/email-code",
                "Content-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n",
                host)
                + body);
        QCOMPARE(reply.status, status);
    }

    void jsonRoutesTakeOnlyJsonBodies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        // This type and the two after it are the ones a web page can post to another origin
        // without a CORS preflight. Refusing them forces the browser to ask first.
        QTest::newRow("text/plain") << QByteArray("text/plain") << 415;
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded") << 415;
        QTest::newRow("multipart") << QByteArray("multipart/form-data; boundary=x") << 415;
        // Parameters after the media type must not matter, so the comparison cannot be with the
        // whole header value.
        QTest::newRow("json with charset") << QByteArray("application/json; charset=utf-8") << 200;
    }

    void jsonRoutesTakeOnlyJsonBodies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        const RawReply reply = rawRequest(m_server.port(),
            jsonPost("/api/auth/email-code", R"({"email":"type@test.local","purpose":"login"})",
                contentType));
        QCOMPARE(reply.status, status);
        if (status == 415)
            QVERIFY(reply.body.contains("json_content_type_required"));
    }

    void codesAreMailedToTheOutboxAndAnsweredOnlyWithDevCodes()
    {
        // A separate server, because the shared one does put codes in its answers. The switch has
        // to be set before the start.
        DevServerProcess plain;
        plain.withoutDevCodes();
        QVERIFY(plain.start());
        const RawReply reply
            = rawRequest(plain.port(), jsonPost("/api/auth/email-code", codeRequest));
        QCOMPARE(reply.status, 200);
        // The request succeeds as usual; only the key is absent from the answer.
        QVERIFY(!QJsonDocument::fromJson(reply.body).object().contains(QStringLiteral("dev_code")));

        const QDir outbox(plain.dataDir() + QStringLiteral("/outbox"));
        const QStringList mails = outbox.entryList(QDir::Files);
        // The data folder belongs to this server alone, so the single request above must account
        // for the only mail.
        QCOMPARE(mails.size(), 1);
        QFile mail(outbox.filePath(mails.first()));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QByteArray text = mail.readAll();
        QVERIFY(text.contains("To: page@test.local"));
        // Skips the 8 characters of "code is " and takes the six after them. If the wording
        // changed, the digit check that follows would catch text cut from the wrong place.
        const QByteArray code = text.mid(text.indexOf("code is ") + 8, 6);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$"))
                    .match(QString::fromLatin1(code))
                    .hasMatch());
        QString console;
        // Output is gathered across polls because the line with the code may arrive late or in
        // pieces, and a single read could miss it.
        QVERIFY(waitUntil([&] {
            console += plain.output();
            return console.contains(QString::fromLatin1(code));
        }));
        QVERIFY(isPrivate(mail.permissions()));

        // The code from the outbox registers the account.
        ApiClient api;
        api.setBaseUrl(plain.baseUrl());
        QCOMPARE(api.registerWithCode(QStringLiteral("page@test.local"), QString::fromLatin1(code),
                        randomPassword())
                     .status,
            200);
    }

    void dataFilesAreTheOwnersAlone()
    {
        QVERIFY(isPrivate(QFileInfo(m_server.dataDir()).permissions()));
        const QDir folder(m_server.dataDir());
        // The trailing wildcard also takes in the files SQLite keeps beside the database, such as
        // -wal and -shm, which hold the same data.
        for (const QString &file : folder.entryList({ QStringLiteral("velunt-devserver.sqlite*") }))
            QVERIFY2(isPrivate(QFileInfo(folder.filePath(file)).permissions()), qPrintable(file));
    }

    void theDemoPasswordIsNotTakenFromTheCommandLine()
    {
        QProcess process;
        // Joins standard error to standard output, so the message is found whichever of the two it
        // is written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Uses its own port and folder, so a refusal cannot come from a clash with the shared
        // server.
        process.start(QStringLiteral(VELUNT_DEVSERVER_PATH),
            { QStringLiteral("--port"), QString::number(freeLoopbackPort()),
                QStringLiteral("--data-dir"), m_server.dataDir() + QStringLiteral("/other"),
                QStringLiteral("--seed-demo"), QStringLiteral("--demo-password"),
                QStringLiteral("visible-in-ps") });
        // A server that accepted the option would keep running, and this wait would then fail
        // after ten seconds.
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(process.readAll().contains("demo-password"));
    }

    void aPasswordResetEndsEverySession()
    {
        const TestAccount account = m_api.registerAccount(QStringLiteral("reset@test.local"));
        QVERIFY(!account.accessToken.isEmpty());
        // Registering already opened one session and this login opens a second, so the reset has
        // two to end.
        const Reply otherDevice = m_api.login(account.email, account.password);
        QCOMPARE(otherDevice.status, 200);

        const QString code = m_api.requestCode(account.email, QStringLiteral("password_reset"))
                                 .object()
                                 .value(QStringLiteral("dev_code"))
                                 .toString();
        const QString newPassword = randomPassword();
        const Reply reset = m_api.post(QStringLiteral("/auth/password/reset"),
            QJsonObject { { QStringLiteral("email"), account.email },
                { QStringLiteral("code"), code }, { QStringLiteral("new_password"), newPassword },
                { QStringLiteral("confirm_new_password"), newPassword } });
        QCOMPARE(reset.status, 200);

        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), account.accessToken).status, 401);
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), tokenOf(otherDevice, "access_token")).status,
            401);
        // The refresh token must die as well, or the other device could trade it for a new access
        // token.
        QCOMPARE(m_api
                     .post(QStringLiteral("/auth/refresh"),
                         QJsonObject { { QStringLiteral("refresh_token"),
                             tokenOf(otherDevice, "refresh_token") } })
                     .status,
            401);
        QCOMPARE(m_api.login(account.email, newPassword).status, 200);
    }

    void aReusedRefreshTokenEndsItsSession()
    {
        const TestAccount account = m_api.registerAccount(QStringLiteral("reuse@test.local"));
        const Reply first = m_api.login(account.email, account.password);
        // Kept in a variable because the same token is sent twice: once as a normal refresh and
        // once as a replay.
        const QJsonObject spent { { QStringLiteral("refresh_token"),
            tokenOf(first, "refresh_token") } };
        const Reply second = m_api.post(QStringLiteral("/auth/refresh"), spent);
        QCOMPARE(second.status, 200);

        // The server cannot tell which of the two senders is the rightful one, so a replay ends
        // the session for both.
        QCOMPARE(m_api.post(QStringLiteral("/auth/refresh"), spent).status, 401);
        // These tokens came from the refresh that succeeded. They have to be tried after the
        // replay, since it is the replay that revokes them.
        QCOMPARE(
            m_api.get(QStringLiteral("/auth/me"), tokenOf(second, "access_token")).status, 401);
        QCOMPARE(m_api
                     .post(QStringLiteral("/auth/refresh"),
                         QJsonObject { { QStringLiteral("refresh_token"),
                             tokenOf(second, "refresh_token") } })
                     .status,
            401);
        // Other sessions of the account are not the thief's and stay.
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), account.accessToken).status, 200);
    }

private:
    DevServerProcess m_server;
    ApiClient m_api;
};

QTEST_GUILESS_MAIN(HttpSafetyTest)
#include "tst_http_safety.moc"
