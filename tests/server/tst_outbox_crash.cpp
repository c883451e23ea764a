// The dev server killed with SIGKILL in the middle of a chat under load, then
// started again on the same data folder: every message it acknowledged reaches
// the recipient's chat channel at least once, before the crash or after the
// recipient reconnects, each under one event id; a call signal committed but
// not delivered before the crash never arrives afterwards. To have events that
// are committed but not yet out when the server dies, the test-mode fault
// route holds deliveries on a channel, as a stuck deliverer would.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QSet>
#include <QTest>

namespace {

using namespace std::chrono_literals;

QByteArray messageBody(int serial)
{
    const QString words = QStringLiteral("load %1").arg(serial);
    return QJsonDocument(
        QJsonObject { { QStringLiteral("plain_text"), words },
            { QStringLiteral("blocks"),
                QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                    { QStringLiteral("text"), words } } } },
            { QStringLiteral("rich_ranges"), QJsonArray() },
            { QStringLiteral("attachments"), QJsonArray() } })
        .toJson(QJsonDocument::Compact);
}

// Keeps a number of message posts in flight at once and notes the id of each
// one the server answered with 2xx.
class MessageLoad
{
public:
    MessageLoad(QString url, QString token, int inFlight)
        : m_url(std::move(url))
        , m_token(std::move(token))
        , m_inFlight(inFlight)
    { }

    void start()
    {
        for (int n = 0; n < m_inFlight; ++n)
            post();
    }
    void stop() { m_stopped = true; }
    const QStringList &acknowledged() const { return m_acknowledged; }
    int unanswered() const { return m_unanswered; }
    int running() const { return m_running; }

private:
    void post()
    {
        QNetworkRequest request { QUrl(m_url) };
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("authorization", bearer(m_token));
        QNetworkReply *reply = m_network.post(request, messageBody(++m_serial));
        ++m_running;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            --m_running;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status < 300)
                m_acknowledged.append(QJsonDocument::fromJson(reply->readAll())
                                          .object()
                                          .value(QStringLiteral("id"))
                                          .toString());
            else
                ++m_unanswered;
            reply->deleteLater();
            if (!m_stopped)
                post();
        });
    }

    QNetworkAccessManager m_network;
    QString m_url;
    QString m_token;
    int m_inFlight;
    int m_serial = 0;
    int m_running = 0;
    int m_unanswered = 0;
    bool m_stopped = false;
    QStringList m_acknowledged;
};

// For each message id announced on the chat channel, the event ids it came with.
void collectMessageEvents(const EventListener &channel, QHash<QString, QSet<QString>> &byMessage)
{
    const QList<QJsonObject> events = channel.events();
    const QStringList ids = channel.eventIds();
    for (qsizetype n = 0; n < events.size(); ++n) {
        if (events[n].value(QStringLiteral("type")).toString()
            == QLatin1String("chat.message.created"))
            byMessage[events[n].value(QStringLiteral("message_id")).toString()].insert(ids[n]);
    }
}

QStringList typesOf(const EventListener &channel)
{
    QStringList types;
    for (const QJsonObject &event : channel.events())
        types.append(event.value(QStringLiteral("type")).toString());
    return types;
}

} // namespace

class OutboxCrashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acknowledgedMessagesSurviveAKillButOldCallSignalsDoNot()
    {
        DevServerProcess server({ QStringLiteral("--test-mode") });
        QVERIFY(server.start());
        ApiClient api;
        api.setBaseUrl(server.baseUrl());
        const TestAccount alice = api.registerAccount(QStringLiteral("alice@crash.test"));
        const TestAccount bob = api.registerAccount(QStringLiteral("bob@crash.test"));
        QVERIFY(!bob.id.isEmpty());
        const QString chatId
            = api.post(QStringLiteral("/test/chats"),
                     QJsonObject { { QStringLiteral("title"), QStringLiteral("Load") },
                         { QStringLiteral("member_emails"),
                             QJsonArray { alice.email, bob.email } } })
                  .object()
                  .value(QStringLiteral("id"))
                  .toString();
        const QString bobUserKey = QStringLiteral("user:") + bob.id;
        const QString chatKey = QStringLiteral("chat:") + chatId;

        auto bobChat = std::make_unique<EventListener>();
        auto bobUser = std::make_unique<EventListener>();
        QVERIFY(bobChat->open(server.port(), chatKey, bob.accessToken));
        QVERIFY(bobUser->open(server.port(), bobUserKey, bob.accessToken));

        // Nothing for Bob's user channel gets out before the crash: a ring and
        // a signal for him, and the summaries of the messages, are committed
        // and left undelivered.
        const auto hold = [&api](const QString &channel) {
            return api.post(QStringLiteral("/test/outbox-fault"),
                          QJsonObject { { QStringLiteral("channel"), channel },
                              { QStringLiteral("fault"), QStringLiteral("hold") } })
                       .status
                == 200;
        };
        QVERIFY(hold(bobUserKey));
        const Reply call = api.post(QStringLiteral("/calls/chats/%1").arg(chatId),
            QJsonObject { { QStringLiteral("kind"), QStringLiteral("audio") } }, alice.accessToken);
        QCOMPARE(call.status, 200);
        const QString callId = call.object().value(QStringLiteral("id")).toString();
        QCOMPARE(
            api.post(QStringLiteral("/calls/%1/signal").arg(callId),
                   QJsonObject { { QStringLiteral("signal_type"), QStringLiteral("ping") },
                       { QStringLiteral("payload"), QJsonObject { { QStringLiteral("n"), 1 } } },
                       { QStringLiteral("target_user_id"), bob.id } },
                   alice.accessToken)
                .status,
            200);

        MessageLoad load(server.baseUrl() + QStringLiteral("/chats/%1/messages").arg(chatId),
            alice.accessToken, 12);
        load.start();
        // The first messages reach the chat channel live; from the middle of
        // the load on, they are committed and acknowledged but still held
        // when the server dies.
        QVERIFY(waitUntil([&] { return load.acknowledged().size() >= 150; }, 60s));
        QVERIFY(hold(chatKey));
        QVERIFY(waitUntil([&] { return load.acknowledged().size() >= 300; }, 60s));
        QVERIFY(load.running() > 0);
        server.kill();
        load.stop();
        QVERIFY(waitUntil([&] { return load.running() == 0; }, 20s));
        const QStringList acknowledged = load.acknowledged();
        QVERIFY(bobChat->waitUntilClosed());
        QVERIFY(bobUser->events().isEmpty());

        QHash<QString, QSet<QString>> announced;
        collectMessageEvents(*bobChat, announced);
        const qsizetype beforeCrash = announced.size();
        QVERIFY(beforeCrash >= 100 && beforeCrash < acknowledged.size() - 100);

        server.output(); // what the killed run printed, so the restart waits for its own line
        QVERIFY(server.start());
        bobChat = std::make_unique<EventListener>();
        bobUser = std::make_unique<EventListener>();
        QVERIFY(bobChat->open(server.port(), chatKey, bob.accessToken));
        QVERIFY(bobUser->open(server.port(), bobUserKey, bob.accessToken));
        const auto allArrived = [&] {
            QHash<QString, QSet<QString>> seen = announced;
            collectMessageEvents(*bobChat, seen);
            return std::all_of(acknowledged.cbegin(), acknowledged.cend(),
                [&](const QString &id) { return seen.contains(id); });
        };
        QVERIFY(waitUntil(allArrived, 20s));
        QVERIFY(bobChat->settle());
        QVERIFY(bobUser->settle());
        collectMessageEvents(*bobChat, announced);
        qInfo("%lld acknowledged, %d unanswered at the kill; %lld messages announced before the "
              "crash, %lld after the restart",
            qint64(acknowledged.size()), load.unanswered(), qint64(beforeCrash),
            qint64(bobChat->ofType(QStringLiteral("chat.message.created")).size()));

        for (auto message = announced.cbegin(); message != announced.cend(); ++message)
            QVERIFY2(
                message->size() == 1 && !message->contains(QString()), qPrintable(message.key()));
        // The summaries held before the crash are replayed; the ring and the signal are not.
        const QStringList replayed = typesOf(*bobUser);
        QVERIFY(replayed.contains(QStringLiteral("chat.summary.updated")));
        for (const QString &type : replayed)
            QVERIFY2(!type.startsWith(QLatin1String("call.")), qPrintable(type));
    }
};

QTEST_MAIN(OutboxCrashTest)
#include "tst_outbox_crash.moc"
