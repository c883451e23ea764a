// The dev server under the loads a careless or hostile local client can bring:
// huge bodies, connections that never finish their head, slow password hashing.
// Each probe is bounded in count and time and runs on loopback only.

#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <poll.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Typed as qint64 so that the sizes built from it stay 64-bit: 200 * mebibyte is 209715200 bytes.
// Sizes on the wire are in bytes, while the memory readings below are in kilobytes.
constexpr qint64 mebibyte = 1024 * 1024;
// The most the server's resident memory may grow while a probe's 200 MB pass.
constexpr qint64 allowedGrowthKilobytes = 8 * 1024;

// Going through QJsonObject escapes quotes and backslashes in either value, so any address or
// password still gives valid JSON.
QByteArray loginBody(const QString &email, const QString &password)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("email"), email },
                             { QStringLiteral("password"), password } })
        .toJson(QJsonDocument::Compact);
}

// True when the server has closed the socket: it reads as ended or reset.
bool closedByServer(int fd)
{
    pollfd watched { fd, POLLIN, 0 };
    // With a timeout of 0 poll only asks. A result of 0 means nothing has arrived, neither data
    // nor an end, so the connection counts as still open.
    if (::poll(&watched, 1, 0) <= 0)
        return false;
    char byte = 0;
    // An orderly close reads as 0 and a reset as -1, and both count as closed. A pending byte
    // returns 1 and counts as open. Without the poll above, an open but silent socket would also
    // give -1 here and be mistaken for a closed one.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Lifts the soft limit to the hard one, which needs no privileges. The idle connection test holds
// 2000 sockets at once, and a child process inherits the limit, so this has to run before the
// server is started. A failure is ignored here and would show later as a failed connect.
void raiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Write calls a process has made so far (each one counts, whatever its size).
qint64 writeCalls(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Takes the list by value, so sorting leaves the caller's order alone. For an even count it picks
// the upper of the two middle values: 40 timings give index 20, the 21st smallest. An empty list
// gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

class HttpLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void bodyDeclaredTooLargeIsRefusedBeforeItIsRead()
    {
        DevServerProcess server;
        QVERIFY(server.start());
        // Read after the start and before the first connection, so the difference later covers
        // only what the requests cost.
        const qint64 before = residentKilobytes(server.pid());
        // The head promises 209715200 bytes and nothing follows it yet. The 413 therefore has to
        // come from Content-Length alone.
        const QByteArray head = requestHead("POST", "/api/auth/login",
            "Content-Type: application/json\r\nContent-Length: "
                + QByteArray::number(200 * mebibyte) + "\r\n");
        // Four at once, as the probe sent them; each answer comes before any body.
        std::vector<int> sockets;
        for (int i = 0; i < 4; ++i) {
            sockets.push_back(connectLoopback(server.port()));
            QVERIFY(sockets.back() >= 0);
            QVERIFY(sendAll(sockets.back(), head));
        }
        // Replies are read in a second loop so that all four requests are open together before the
        // first answer is awaited.
        for (const int fd : sockets) {
            const RawReply reply = readReply(fd);
            QCOMPARE(reply.status, 413);
            QVERIFY(reply.body.contains("request_too_large"));
        }
        // What a client sends regardless is dropped, not kept.
        const QByteArray chunk(mebibyte, '{');
        for (const int fd : sockets) {
            // Stops after 200 chunks of 1 MiB or at the first failed send. The server may close
            // the connection at any point, so a failed send is no error here.
            for (int sent = 0; sent < 200 && sendAll(fd, chunk); ++sent) { }
            ::close(fd);
        }
        // Both readings are in kilobytes. Keeping just one of the four bodies would add about
        // 204800, far over the 8192 allowed.
        const qint64 growth = residentKilobytes(server.pid()) - before;
        QVERIFY2(growth < allowedGrowthKilobytes, qPrintable(QString::number(growth)));
        QCOMPARE(rawRequest(server.port(), requestHead("GET", "/api/none")).status, 404);
    }

    void uploadsAndDownloadsStreamThroughDisk()
    {
        DevServerProcess server({ QStringLiteral("--test-mode") });
        QVERIFY(server.start());
        const qint64 before = residentKilobytes(server.pid());

        const qint64 size = 200 * mebibyte;
        const int upload = connectLoopback(server.port());
        QVERIFY(sendAll(upload,
            requestHead("POST", "/api/test/upload?limit=" + QByteArray::number(size),
                "Content-Type: application/octet-stream\r\nContent-Length: "
                    + QByteArray::number(size) + "\r\n")));
        // Hashed chunk by chunk as it is sent, so the test never holds the 200 MiB itself.
        QCryptographicHash sent(QCryptographicHash::Sha256);
        // The chunk size must divide the total, or the last chunk would overrun the declared
        // length. Here 200 MiB makes exactly 50 chunks of 4 MiB.
        for (qint64 offset = 0; offset < size; offset += 4 * mebibyte) {
            const QByteArray chunk = patternChunk(offset, 4 * mebibyte);
            sent.addData(chunk);
            QVERIFY(sendAll(upload, chunk));
        }
        const RawReply stored = readReply(upload);
        ::close(upload);
        QCOMPARE(stored.status, 200);
        const QJsonObject answer = QJsonDocument::fromJson(stored.body).object();
        QCOMPARE(answer.value(QStringLiteral("bytes")).toInteger(), size);
        QCOMPARE(
            answer.value(QStringLiteral("sha256")).toString().toLatin1(), sent.result().toHex());
        qint64 growth = residentKilobytes(server.pid()) - before;
        QVERIFY2(growth < allowedGrowthKilobytes, qPrintable(QString::number(growth)));

        const int download = connectLoopback(server.port(), 30000);
        QVERIFY(sendAll(
            download, requestHead("GET", "/api/test/download?bytes=" + QByteArray::number(size))));
        QCryptographicHash received(QCryptographicHash::Sha256);
        qint64 receivedBytes = 0;
        // The callback gets the body in pieces, so the download too is hashed and counted without
        // being collected.
        const RawReply file = readReply(download, [&](const QByteArray &piece) {
            received.addData(piece);
            receivedBytes += piece.size();
        });
        ::close(download);
        QCOMPARE(file.status, 200);
        QCOMPARE(file.contentLength, size);
        QCOMPARE(receivedBytes, size);
        // The request named only a byte count, so equal digests mean the server sent the same
        // pattern that the test uploaded.
        QCOMPARE(received.result(), sent.result());
        // Compared with the reading from before the upload, so both directions together must fit
        // in the one allowance.
        growth = residentKilobytes(server.pid()) - before;
        QVERIFY2(growth < allowedGrowthKilobytes, qPrintable(QString::number(growth)));
    }

    // An upload goes to disk in large pieces, a write per tens of kilobytes,
    // not one per few hundred bytes as they happen to arrive, and comes out
    // whole, in any framing.
    void uploadsAreWrittenInLargePieces_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("declared") << false;
        QTest::newRow("chunked") << true;
    }

    void uploadsAreWrittenInLargePieces()
    {
        QFETCH(bool, chunked);
        DevServerProcess server({ QStringLiteral("--test-mode") });
        QVERIFY(server.start());
        const qint64 size = 64 * mebibyte;
        const qint64 piece = 4 * mebibyte;
        const qint64 writesBefore = writeCalls(server.pid());
        QVERIFY(writesBefore >= 0);
        const int upload = connectLoopback(server.port());
        QVERIFY(sendAll(upload,
            requestHead("POST", "/api/test/upload?limit=" + QByteArray::number(size),
                chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                        : "Content-Length: " + QByteArray::number(size) + "\r\n")));
        QCryptographicHash sent(QCryptographicHash::Sha256);
        for (qint64 offset = 0; offset < size; offset += piece) {
            const QByteArray chunk = patternChunk(offset, piece);
            sent.addData(chunk);
            QVERIFY(sendAll(
                upload, chunked ? QByteArray::number(piece, 16) + "\r\n" + chunk + "\r\n" : chunk));
        }
        if (chunked)
            QVERIFY(sendAll(upload, "0\r\n\r\n"));
        const RawReply stored = readReply(upload);
        ::close(upload);
        QCOMPARE(stored.status, 200);
        const QJsonObject answer = QJsonDocument::fromJson(stored.body).object();
        QCOMPARE(answer.value(QStringLiteral("bytes")).toInteger(), size);
        QCOMPARE(
            answer.value(QStringLiteral("sha256")).toString().toLatin1(), sent.result().toHex());
        const qint64 writes = writeCalls(server.pid()) - writesBefore;
        QVERIFY2(writes < size / (16 * 1024), qPrintable(QString::number(writes)));
    }

    void uploadsOverTheRoutesLimitAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<int>("size");
        QTest::newRow("declared") << QByteArray("Content-Length: 5000\r\n") << 5000;
        QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << 5000;
        // Far past the limit within the first piece of the body read.
        QTest::newRow("chunked, one large chunk")
            << QByteArray("Transfer-Encoding: chunked\r\n") << 200 * 1000;
    }

    void uploadsOverTheRoutesLimitAreRefusedUnread()
    {
        QFETCH(QByteArray, framing);
        QFETCH(int, size);
        DevServerProcess server({ QStringLiteral("--test-mode") });
        QVERIFY(server.start());
        QByteArray body(size, 'x');
        if (framing.startsWith("Transfer"))
            body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        const RawReply reply = rawRequest(
            server.port(), requestHead("POST", "/api/test/upload?limit=1000", framing) + body);
        QCOMPARE(reply.status, 413);
        QVERIFY(
            QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files).isEmpty());
    }

    void idleConnectionsAreClosedWhileOthersAreServed()
    {
        raiseOpenFileLimit();
        DevServerProcess server({ QStringLiteral("--header-timeout"), QStringLiteral("2") });
        QVERIFY(server.start());
        std::vector<int> idle;
        for (int i = 0; i < 2000; ++i) {
            const int fd = connectLoopback(server.port());
            QVERIFY(fd >= 0);
            // The empty line that ends a head is left out, so the server keeps waiting for more
            // header lines on each of these connections.
            QVERIFY(sendAll(fd, "GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
            idle.push_back(fd);
        }
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rawRequest(server.port(), requestHead("GET", "/api/none")).status, 404);
        // The limit is for all five requests together, made while the 2000 unfinished heads are
        // still held open on the test's side.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));

        QTest::qWait(3500);
        // Counted before the test closes its own ends, because a closed descriptor can no longer
        // be asked.
        const auto closed = std::count_if(idle.begin(), idle.end(), closedByServer);
        for (const int fd : idle)
            ::close(fd);
        QCOMPARE(closed, qsizetype(idle.size()));
        QCOMPARE(rawRequest(server.port(), requestHead("GET", "/api/none")).status, 404);
    }

    void passwordHashingDoesNotHoldUpOtherRequests()
    {
        // The guessers below send logins as fast as they are answered. With a low limit they would
        // soon get 429 and no password would be hashed.
        DevServerProcess server(
            { QStringLiteral("--account-rate-limit"), QStringLiteral("100000") });
        QVERIFY(server.start());
        ApiClient api;
        api.setBaseUrl(server.baseUrl());
        const TestAccount account = api.registerAccount(QStringLiteral("steady@test.local"));
        QVERIFY(!account.accessToken.isEmpty());
        const QByteArray me = requestHead(
            "GET", "/api/auth/me", "Authorization: " + bearer(account.accessToken) + "\r\n");
        // Sends 40 requests with a pause of 20 ms after each, appends the time of each in
        // milliseconds and returns how many were answered with 200. The pause is not part of the
        // timing.
        const auto timeMe = [&](QList<double> *milliseconds) {
            int answered = 0;
            for (int i = 0; i < 40; ++i) {
                QElapsedTimer timer;
                timer.start();
                answered += rawRequest(server.port(), me).status == 200;
                milliseconds->append(double(timer.nsecsElapsed()) / 1e6);
                QTest::qWait(20);
            }
            return answered;
        };
        // What a request takes with nothing else on the server, when other work
        // shares the machine's cores.
        QList<double> alone;
        QCOMPARE(timeMe(&alone), 40);

        // Unknown addresses, so no lockout cuts the hashing short.
        std::atomic<bool> stop = false;
        std::atomic<int> refused = 0;
        std::vector<std::thread> guessers;
        for (int i = 0; i < 4; ++i) {
            guessers.emplace_back([&] {
                // The flag is looked at only between requests, so each thread finishes the one it
                // is on before it ends.
                while (!stop) {
                    const QString email = QUuid::createUuid().toString(QUuid::Id128)
                        + QStringLiteral("@test.local");
                    if (rawRequest(server.port(),
                            jsonPost(
                                "/api/auth/login", loginBody(email, QStringLiteral("wrong-1"))))
                            .status
                        == 401)
                        ++refused;
                }
            });
        }
        // Gives the guessers time to get the server hashing before the timing starts.
        QTest::qWait(500);
        QList<double> milliseconds;
        // The count is kept and compared only after the join. A failing QCOMPARE returns at once,
        // and destroying a thread that is still joinable ends the whole program.
        const int answered = timeMe(&milliseconds);
        stop = true;
        for (std::thread &guesser : guessers)
            guesser.join();
        QCOMPARE(answered, 40);
        // Proves there was real load: more refusals than there are threads, so at least one thread
        // got past its first login.
        QVERIFY(refused > 4);
        const double middle = median(milliseconds);
        // The median lets a few slow outliers pass. If a request takes 2 ms alone, the middle one
        // under load must stay below 12 ms.
        QVERIFY2(middle < 10 + median(alone),
            qPrintable(QStringLiteral("p50 %1 ms, %2 ms alone").arg(middle).arg(median(alone))));
    }
};

QTEST_GUILESS_MAIN(HttpLimitsTest)
#include "tst_http_limits.moc"
