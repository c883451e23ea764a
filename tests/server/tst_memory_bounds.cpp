// What one user can make the dev server hold in memory: ended calls, event
// channels whose clients stop reading, long chats of large messages. Each probe
// pushes far more data through the server than the resident memory it lets
// the server grow by, and checks what the clients see.

#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <sys/socket.h>

namespace {

constexpr qint64 kibibytesPerMebibyte = 1024;

// A signal of about 60 KB, close to the largest payload a call takes.
QJsonObject largeSignal()
{
    return { { QStringLiteral("signal_type"), QStringLiteral("offer") },
        { QStringLiteral("payload"),
            QJsonObject { { QStringLiteral("sdp"), QString(60000, QLatin1Char('v')) } } },
        { QStringLiteral("target_user_id"), QJsonValue::Null } };
}

// An event channel opened over a plain socket whose client then reads nothing;
// its receive buffer is kept small so the server cannot park much in it. -1 when
// the upgrade failed.
int stalledChannel(quint16 port, const QString &key, const QString &token)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int smallBuffer = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
    timeval timeout { 10, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray head;
    char byte = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && sendAll(fd,
            requestHead("GET", eventsPath(key),
                "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                "Authorization: Bearer "
                    + token.toLatin1() + "\r\n"))) {
        while (!head.endsWith("\r\n\r\n") && ::recv(fd, &byte, 1, 0) == 1)
            head += byte;
    }
    if (!head.startsWith("HTTP/1.1 101")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what the server still sends until it closes the connection: the bytes
// read, or -1 when the connection stayed open for the socket's read timeout.
qint64 readUntilClosed(int fd)
{
    char buffer[64 * 1024];
    qint64 total = 0;
    while (true) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return total;
        if (got < 0)
            return -1;
        total += got;
    }
}

// A message near the largest one a chat takes (256 KiB as stored): the longest
// text, the most blocks and ranges, each range naming a long font family.
QJsonObject largeMessage()
{
    QJsonArray blocks;
    for (int i = 0; i < 100; ++i)
        blocks.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
            { QStringLiteral("text"), QString(100, QLatin1Char('b')) } });
    QJsonArray ranges;
    for (int i = 0; i < 1000; ++i)
        ranges.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("style") },
            { QStringLiteral("start"), i }, { QStringLiteral("end"), i + 1 },
            { QStringLiteral("font_family"), QString(170, QLatin1Char('f')) } });
    return { { QStringLiteral("plain_text"), QString(10000, QLatin1Char('t')) },
        { QStringLiteral("blocks"), blocks }, { QStringLiteral("rich_ranges"), ranges },
        { QStringLiteral("attachments"), QJsonArray() } };
}

// The highest resident memory of a process so far, in kilobytes.
qint64 peakResidentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QString idOf(const Reply &reply)
{
    return reply.object().value(QStringLiteral("id")).toString();
}

} // namespace

class MemoryBoundsTest : public QObject
{
    Q_OBJECT

private:
    // A fresh server with two members of one chat.
    bool startWithChat()
    {
        m_server
            = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
        if (!m_server->start())
            return false;
        m_api.setBaseUrl(m_server->baseUrl());
        m_alice = m_api.registerAccount(QStringLiteral("alice@memory.test"));
        m_bob = m_api.registerAccount(QStringLiteral("bob@memory.test"));
        m_chatId = idOf(m_api.post(QStringLiteral("/test/chats"),
            QJsonObject { { QStringLiteral("title"), QStringLiteral("Memory") },
                { QStringLiteral("member_emails"), QJsonArray { m_alice.email, m_bob.email } } }));
        return !m_chatId.isEmpty() && !m_bob.id.isEmpty();
    }

    qint64 residentMebibytes() const
    {
        return residentKilobytes(m_server->pid()) / kibibytesPerMebibyte;
    }

    QString startCall()
    {
        return idOf(m_api.post(QStringLiteral("/calls/chats/%1").arg(m_chatId),
            QJsonObject { { QStringLiteral("kind"), QStringLiteral("audio") } },
            m_alice.accessToken));
    }

    // A POST sent in one piece on a connection of its own, as the probes send
    // many large bodies quickly; its status.
    int rawPost(const QString &path, const QJsonObject &body, const QString &token) const
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return rawRequest(m_server->port(),
            requestHead("POST", "/api" + path.toUtf8(),
                "Authorization: Bearer " + token.toLatin1()
                    + "\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(json.size()) + "\r\nConnection: close\r\n")
                + json)
            .status;
    }

    // Sends the signals one after another, letting the test's own channels read
    // between them; how many were taken.
    int sendLargeSignals(const QString &callId, int count) const
    {
        const QJsonObject signal = largeSignal();
        int taken = 0;
        for (int i = 0; i < count; ++i) {
            taken += rawPost(QStringLiteral("/calls/%1/signal").arg(callId), signal,
                         m_alice.accessToken)
                == 200;
            QCoreApplication::processEvents();
        }
        return taken;
    }

    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    TestAccount m_alice;
    TestAccount m_bob;
    QString m_chatId;

private slots:
    void cleanup() { m_server.reset(); }

    // Six calls of 500 signals of 60 KB (as many as a call keeps), each ended in
    // turn: the memory the first call took is used again by the next ones.
    void endedCallsAreLetGo()
    {
        QVERIFY(startWithChat());
        qint64 afterFirstCall = 0;
        for (int round = 1; round <= 6; ++round) {
            const QString callId = startCall();
            QVERIFY(!callId.isEmpty());
            QCOMPARE(sendLargeSignals(callId, 500), 500);
            QCOMPARE(m_api
                         .post(QStringLiteral("/calls/%1/leave").arg(callId),
                             QJsonObject { { QStringLiteral("end_for_all"), true } },
                             m_alice.accessToken)
                         .status,
                200);
            if (round == 1)
                afterFirstCall = residentMebibytes();
        }
        const qint64 growth = residentMebibytes() - afterFirstCall;
        QVERIFY2(growth < 48, qPrintable(QStringLiteral("grew by %1 MiB").arg(growth)));
    }

    // Three channels whose clients stopped reading and one that reads, while 600
    // signals of 60 KB go to all of them: the three are dropped once they fall a
    // few megabytes behind rather than having all 36 MB queued for each, and the
    // reader gets every signal.
    void channelsThatStopReadingAreDropped()
    {
        QVERIFY(startWithChat());
        const QString callId = startCall();
        const QString bobChannel = QStringLiteral("user:") + m_bob.id;
        std::vector<int> stalled;
        for (int i = 0; i < 3; ++i) {
            stalled.push_back(stalledChannel(m_server->port(), bobChannel, m_bob.accessToken));
            QVERIFY(stalled.back() >= 0);
        }
        EventListener reader;
        QVERIFY(reader.open(m_server->port(), bobChannel, m_bob.accessToken));
        const qint64 before = residentMebibytes();

        const int sent = 600;
        QCOMPARE(sendLargeSignals(callId, sent), sent);
        const qint64 growth = residentMebibytes() - before;
        // What the call itself keeps (500 signals, 30 MB) is part of the growth.
        QVERIFY2(growth < 80, qPrintable(QStringLiteral("grew by %1 MiB").arg(growth)));
        QVERIFY(reader.settle());
        QCOMPARE(reader.ofType(QStringLiteral("call.signal")).size(), sent);
        for (const int fd : stalled) {
            const qint64 delivered = readUntilClosed(fd);
            ::close(fd);
            QVERIFY2(delivered >= 0, "a client that stopped reading was kept");
            QVERIFY(delivered < sent * 60000 / 2);
        }
    }

    // 300 messages of about 250 KB, then one member reads the chat: 75 MB go out
    // while the server's memory at its highest stays within a few pages of
    // where it was, and the member gets every message in order.
    void longChatIsSentWithoutBeingHeldWhole()
    {
        QVERIFY(startWithChat());
        const QJsonObject message = largeMessage();
        for (int i = 0; i < 300; ++i)
            QCOMPARE(rawPost(QStringLiteral("/chats/%1/messages").arg(m_chatId), message,
                         m_alice.accessToken),
                200);
        const qint64 before = residentMebibytes();

        const Reply list
            = m_api.get(QStringLiteral("/chats/%1/messages").arg(m_chatId), m_bob.accessToken);
        const qint64 growth
            = peakResidentKilobytes(m_server->pid()) / kibibytesPerMebibyte - before;
        QCOMPARE(list.status, 200);
        QCOMPARE(list.array().size(), 300);
        QCOMPARE(list.array().last().toObject().value(QStringLiteral("rich_ranges")).toArray(),
            message.value(QStringLiteral("rich_ranges")).toArray());
        QVERIFY2(growth < 40, qPrintable(QStringLiteral("grew by %1 MiB").arg(growth)));
    }
};

QTEST_GUILESS_MAIN(MemoryBoundsTest)
#include "tst_memory_bounds.moc"
