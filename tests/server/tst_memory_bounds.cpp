// What one user can make the dev server hold in memory: ended calls, event
// channels whose clients stop reading, long chats of large messages. Each probe
// pushes far more data through the server than the resident memory it lets
// the server grow by, and checks what the clients see.

#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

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

    // Sends the signals one after another; how many were taken.
    int sendLargeSignals(const QString &callId, int count) const
    {
        const QJsonObject signal = largeSignal();
        int taken = 0;
        for (int i = 0; i < count; ++i)
            taken += rawPost(QStringLiteral("/calls/%1/signal").arg(callId), signal,
                         m_alice.accessToken)
                == 200;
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
};

QTEST_GUILESS_MAIN(MemoryBoundsTest)
#include "tst_memory_bounds.moc"
