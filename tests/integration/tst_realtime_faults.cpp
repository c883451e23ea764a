// The event channels when things go wrong, with timings shrunk to milliseconds:
// the server vanishes and comes back (local message, growing reconnect delays,
// resync), a connection that goes quiet is dropped at the heartbeat after the
// silence limit while frames that are not JSON objects still keep it alive, and
// a chat channel rebound before it connected leaves exactly one socket, and a
// handshake refused with 401 costs one token refresh: the channel stops when the
// refresh is refused too and keeps its reconnect delays when it cannot be served.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocketServer>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

RealtimeTimings shrunkTimings()
{
    RealtimeTimings timings;
    timings.heartbeat = 200ms;
    timings.silence = 700ms;
    timings.reconnectUnit = 100ms;
    timings.openTimeout = 2s;
    return timings;
}

bool channelOpen(const QPointer<QWebSocket> &socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

std::unique_ptr<VeluntState> newState(const QString &baseUrl)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::make_shared<MemorySecureStore>();
    platform->realtime = shrunkTimings();
    auto state = testState(platform);
    if (!waitUntil([&] { return !state->restoringSession(); }))
        qFatal("restore did not end");
    state->account()->setOnboardingDone(true);
    return state;
}

// A state that believes it is signed in as "u 7", for servers that know no accounts.
std::unique_ptr<VeluntState> presumedSignedIn(const QString &baseUrl)
{
    auto state = newState(baseUrl);
    const TokenPair pair { QStringLiteral("access-1"), QStringLiteral("refresh-1") };
    runTask(state->session()->api().setTokenPair(pair));
    state->session()->setTokens(pair);
    VeluntUser me;
    me.id = QStringLiteral("u 7");
    me.email = QStringLiteral("u7@example.com");
    me.username = QStringLiteral("u7");
    state->session()->setUser(me);
    return state;
}

// Every distinct chatsNotice, in order.
std::shared_ptr<QStringList> recordNotices(VeluntState &state)
{
    auto notices = std::make_shared<QStringList>();
    QObject::connect(&state, &VeluntState::changed, &state, [&state, notices] {
        if (notices->isEmpty() || notices->last() != state.chats()->chatsNotice())
            notices->append(state.chats()->chatsNotice());
    });
    return notices;
}

bool anyStartsWith(const QStringList &texts, const QString &prefix)
{
    return std::any_of(
        texts.cbegin(), texts.cend(), [&](const QString &text) { return text.startsWith(prefix); });
}

// A loopback events endpoint that accepts every upgrade and then says nothing:
// no pong, no event, unless the test sends frames itself.
class QuietEventServer : public QObject
{
public:
    struct Connection
    {
        QPointer<QWebSocket> socket;
        QString key; // the channel key of the path, decoded: "user:u 7"
        QByteArray authorization;
        qint64 openedAt = 0;
        qint64 closedAt = -1;
        // A close frame came before the connection ended, with this code.
        bool closeFrame = false;
        int closeCode = -1;
        QStringList received;
    };

    QuietEventServer()
    {
        // The client's plain HTTP requests land here too; refuse them quickly.
        m_server.setHandshakeTimeout(300ms);
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen");
        clock.start();
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] { accept(); });
    }

    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
    }

    int openCount() const
    {
        return int(std::count_if(connections.cbegin(), connections.cend(),
            [](const Connection &c) { return c.closedAt < 0; }));
    }

    QList<Connection> connections;
    QElapsedTimer clock;

private:
    void accept()
    {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            const qsizetype index = connections.size();
            Connection connection;
            connection.socket = socket;
            const QString path
                = QUrl::fromPercentEncoding(socket->requestUrl().path(QUrl::FullyEncoded).toUtf8());
            connection.key = path.mid(QStringLiteral("/ws/events/").size());
            connection.authorization = socket->request().rawHeader("authorization");
            connection.openedAt = clock.elapsed();
            connections.append(connection);
            connect(socket, &QWebSocket::textMessageReceived, this,
                [this, index](const QString &text) { connections[index].received.append(text); });
            connect(socket, &QWebSocket::aboutToClose, this,
                [this, index] { connections[index].closeFrame = true; });
            connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
                connections[index].closedAt = clock.elapsed();
                connections[index].closeCode = socket->closeCode();
            });
        }
    }

    QWebSocketServer m_server { QStringLiteral("quiet"), QWebSocketServer::NonSecureMode };
};

} // namespace

class RealtimeFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverOutageKeepsMessageLocallyAndChannelsReturn();
    void quietChannelIsDroppedAndNonObjectsCountAsLife_data();
    void quietChannelIsDroppedAndNonObjectsCountAsLife();
    void rebindingBeforeConnectLeavesOneChannel();
    void quickSwitchesLeaveOneSocket();
    void refusedHandshakeAsksForOneRefresh_data();
    void refusedHandshakeAsksForOneRefresh();
};

void RealtimeFaultsTest::serverOutageKeepsMessageLocallyAndChannelsReturn()
{
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    auto state = newState(server.baseUrl());
    const QString email = QStringLiteral("dora@example.com");
    const QString password = QStringLiteral("correct horse battery");
    const EmailCodeResult code = runTask(
        AccountApi(state->session()->api()).requestEmailCode(email, QStringLiteral("register")));
    runTask(state->account()->registerWithEmail(code.devCodeText(), password, email, password));
    runTask(state->account()->saveProfileSetup(QString(), QString(), QStringLiteral("dora")));
    QVERIFY(waitUntil([&] {
        return channelOpen(state->realtime()->userChannel().socket())
            && !state->realtime()->userChannel().isResyncing();
    }));

    const DemoChat notes = runTask(state->chats()->createChat());
    QVERIFY2(
        !notes.id.startsWith(QLatin1String("local-")), qPrintable(state->chats()->chatsNotice()));
    runTask(
        state->chats()->sendChatMessage(notes, std::nullopt, QStringLiteral("before the outage")));
    const QString serverMessageId
        = state->chats()->chatById(notes.id).value<DemoChat>().messages.last().id;
    QVERIFY(!serverMessageId.startsWith(QLatin1String("local-")));
    QString roomId;
    for (const DemoChat &chat : state->chats()->chats().items()) {
        if (chat.id != notes.id)
            roomId = chat.id; // the community chat every account joins
    }
    QVERIFY(!roomId.isEmpty());
    state->chats()->openChat(roomId);
    state->chats()->listenToChat(roomId);
    QVERIFY(waitUntil([&] {
        return channelOpen(state->realtime()->chatChannel().socket())
            && !state->realtime()->chatChannel().isResyncing();
    }));

    // The server answers every ping, so both channels outlive the silence limit.
    const auto notices = recordNotices(*state);
    // Watched, not just remembered: a socket made later may take a freed one's address.
    const QPointer<QWebSocket> userBefore = state->realtime()->userChannel().socket();
    const QPointer<QWebSocket> chatBefore = state->realtime()->chatChannel().socket();
    int pongs = 0;
    connect(state->realtime()->userChannel().socket(), &QWebSocket::textMessageReceived, this,
        [&](const QString &frame) {
            if (frame == QLatin1String(R"({"type":"pong"})"))
                ++pongs;
        });
    QVERIFY(waitUntil([&] { return pongs >= 6; })); // 6 heartbeats: longer than the silence limit
    QVERIFY(userBefore && state->realtime()->userChannel().socket() == userBefore);
    QVERIFY(chatBefore && state->realtime()->chatChannel().socket() == chatBefore);
    QCOMPARE(state->realtime()->userChannel().reconnectAttempts(), 0);
    QVERIFY(!anyStartsWith(*notices, QStringLiteral("Realtime")));

    // The server goes away: the user channel retries after 1, 2, 3 ... units,
    // the attempt count stops growing at 6.
    server.stop();
    QElapsedTimer clock;
    clock.start();
    QList<int> attempts { state->realtime()->userChannel().reconnectAttempts() };
    QList<qint64> seenAt { 0 };
    int failuresAtCap = 0;
    const QMetaObject::Connection capWatch = connect(state.get(), &VeluntState::changed, this, [&] {
        if (state->chats()->chatsNotice().startsWith(
                QLatin1String("Realtime summary unavailable: "))
            && state->realtime()->userChannel().reconnectAttempts() == 6)
            ++failuresAtCap;
    });
    QVERIFY(waitUntil(
        [&] {
            if (state->realtime()->userChannel().reconnectAttempts() != attempts.last()) {
                attempts.append(state->realtime()->userChannel().reconnectAttempts());
                seenAt.append(clock.elapsed());
            }
            return failuresAtCap >= 2;
        },
        15s));
    disconnect(capWatch);
    QCOMPARE(attempts, (QList<int> { 0, 1, 2, 3, 4, 5, 6 }));
    // seenAt[k + 1] - seenAt[k] is the wait before attempt k: about k units.
    QList<qint64> gaps;
    for (int k = 1; k < 6; ++k) {
        gaps.append(seenAt[k + 1] - seenAt[k]);
        // Coarse timers may fire a little early; polling blurs both ends a little.
        QVERIFY2(gaps.last() >= k * 90 - 20,
            qPrintable(QStringLiteral("wait %1 took %2 ms").arg(k).arg(gaps.last())));
    }
    QVERIFY2(gaps.last() > gaps.first() && gaps[3] > gaps[1],
        qPrintable(QStringLiteral("waits did not grow: %1 %2 %3 %4 %5")
                       .arg(gaps[0])
                       .arg(gaps[1])
                       .arg(gaps[2])
                       .arg(gaps[3])
                       .arg(gaps[4])));
    QVERIFY(anyStartsWith(*notices, QStringLiteral("Realtime summary unavailable: ")));
    QVERIFY(anyStartsWith(*notices, QStringLiteral("Realtime unavailable: ")));
    QVERIFY(state->realtime()->chatChannel().reconnectAttempts() >= 2);

    // A message written now stays on this device, and the status line says so.
    runTask(state->chats()->sendChatMessage(state->chats()->chatById(notes.id).value<DemoChat>(),
        std::nullopt, QStringLiteral("while ||offline||")));
    QVERIFY2(state->chats()->chatsNotice().startsWith(QLatin1String("Message kept locally: ")),
        qPrintable(state->chats()->chatsNotice()));
    const DemoMessage kept = state->chats()->chatById(notes.id).value<DemoChat>().messages.last();
    QVERIFY(kept.id.startsWith(QLatin1String("local-message-")));
    QCOMPARE(kept.text, QStringLiteral("while offline"));
    QCOMPARE(kept.ranges.size(), 1);
    QCOMPARE(kept.ranges.first().start, 6);
    QCOMPARE(kept.ranges.first().end, 13);

    // Back on the same port and data: both channels return by themselves, the
    // resync refreshes the chats, the kept message goes out and the notice clears.
    QVERIFY2(server.start(), qPrintable(server.output()));
    const auto messageIds = [&] {
        QStringList ids;
        for (const DemoMessage &message :
            state->chats()->chatById(notes.id).value<DemoChat>().messages)
            ids.append(message.id);
        return ids;
    };
    QVERIFY2(waitUntil(
                 [&] {
                     return channelOpen(state->realtime()->userChannel().socket())
                         && state->realtime()->userChannel().reconnectAttempts() == 0
                         && channelOpen(state->realtime()->chatChannel().socket())
                         && state->realtime()->chatChannel().reconnectAttempts() == 0
                         && state->chats()->chatsNotice().isNull() && messageIds().size() == 2
                         && messageIds().first() == serverMessageId
                         && !isLocalId(messageIds().last());
                 },
                 15s),
        qPrintable(state->chats()->chatsNotice() + QLatin1Char(' ')
            + messageIds().join(QLatin1Char(','))));
    QVERIFY(!userBefore || state->realtime()->userChannel().socket() != userBefore);
    QCOMPARE(state->realtime()->boundChatId().value_or(QString()), roomId);
    QCOMPARE(state->chats()->chatById(notes.id).value<DemoChat>().messages.last().text,
        QStringLiteral("while offline"));

    runTask(state->chats()->sendChatMessage(state->chats()->chatById(notes.id).value<DemoChat>(),
        std::nullopt, QStringLiteral("after the outage")));
    QVERIFY2(state->chats()->chatsNotice().isNull(), qPrintable(state->chats()->chatsNotice()));
    QVERIFY(!state->chats()->chatById(notes.id).value<DemoChat>().messages.last().id.startsWith(
        QLatin1String("local-")));
}

void RealtimeFaultsTest::quietChannelIsDroppedAndNonObjectsCountAsLife_data()
{
    QTest::addColumn<bool>("userChannel");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("quietNotice");
    QTest::newRow("user channel") << true << QStringLiteral("user:u 7")
                                  << QStringLiteral(
                                         "Realtime summary reconnecting after quiet connection");
    QTest::newRow("chat channel") << false << QStringLiteral("chat:room 1")
                                  << QStringLiteral("Realtime reconnecting after quiet connection");
}

void RealtimeFaultsTest::quietChannelIsDroppedAndNonObjectsCountAsLife()
{
    QFETCH(bool, userChannel);
    QFETCH(QString, key);
    QFETCH(QString, quietNotice);
    const RealtimeTimings timings = shrunkTimings();

    QuietEventServer fake;
    auto state = presumedSignedIn(fake.baseUrl());
    const auto notices = recordNotices(*state);
    const auto socket = [&] {
        return userChannel ? state->realtime()->userChannel().socket()
                           : state->realtime()->chatChannel().socket();
    };
    const auto attempts = [&] {
        return userChannel ? state->realtime()->userChannel().reconnectAttempts()
                           : state->realtime()->chatChannel().reconnectAttempts();
    };
    if (userChannel)
        runTask(state->realtime()->connectUser());
    else
        state->chats()->listenToChat(QStringLiteral("room 1"));
    QVERIFY(waitUntil([&] { return channelOpen(socket()) && fake.connections.size() == 1; }));
    QCOMPARE(fake.connections[0].key, key);
    QCOMPARE(fake.connections[0].authorization, QByteArray("Bearer access-1"));
    const QWebSocket *first = socket();

    // Frames that are not JSON objects, more often than the silence limit: the
    // channel ignores them but stays up for three silence periods.
    const QStringList junk { QStringLiteral("hello"), QStringLiteral("[1,2,3]"),
        QStringLiteral("42"), QStringLiteral(R"({"type":)"), QStringLiteral(R"("pong")") };
    int sent = 0;
    qint64 lastFrameAt = 0;
    QTimer chatter;
    connect(&chatter, &QTimer::timeout, this, [&] {
        if (QWebSocket *server = fake.connections[0].socket) {
            server->sendTextMessage(junk[sent++ % junk.size()]);
            lastFrameAt = fake.clock.elapsed();
        }
    });
    chatter.start(timings.silence / 3);
    const qint64 chatterStart = fake.clock.elapsed();
    waitUntil([&] {
        return fake.connections[0].closedAt >= 0
            || fake.clock.elapsed() - chatterStart > 3 * timings.silence.count();
    });
    chatter.stop();
    QCOMPARE(fake.connections[0].closedAt, -1);
    QCOMPARE(socket(), first);
    QVERIFY(sent >= 8);
    QVERIFY(!notices->contains(quietNotice));
    // The heartbeat kept pinging all along, with the exact frame.
    const QStringList pings = fake.connections[0].received;
    QVERIFY2(pings.size() >= 8, qPrintable(QString::number(pings.size())));
    QCOMPARE(pings.count(QStringLiteral(R"({"type":"ping"})")), pings.size());

    // Now silence: the first heartbeat tick past the limit closes the channel
    // with the quiet notice, and a reconnect follows.
    QVERIFY(waitUntil([&] { return fake.connections[0].closedAt >= 0; }, 5s));
    const qint64 quietFor = fake.connections[0].closedAt - lastFrameAt;
    QVERIFY2(quietFor >= timings.silence.count(), qPrintable(QString::number(quietFor)));
    // Loose upper bound: silence + one heartbeat, plus room for a busy machine.
    QVERIFY2(quietFor < (timings.silence + timings.heartbeat + 1500ms).count(),
        qPrintable(QString::number(quietFor)));
    QVERIFY2(notices->contains(quietNotice), qPrintable(notices->join(QLatin1String(" | "))));
    QVERIFY(waitUntil(
        [&] { return fake.connections.size() == 2 && channelOpen(socket()) && attempts() == 0; }));
    QVERIFY(fake.connections[1].openedAt > fake.connections[0].closedAt);
    QCOMPARE(fake.connections[1].key, key);
}

void RealtimeFaultsTest::rebindingBeforeConnectLeavesOneChannel()
{
    QuietEventServer fake;
    auto state = presumedSignedIn(fake.baseUrl());
    const auto keyCount = [&](const QString &key, bool open) {
        return std::count_if(fake.connections.cbegin(), fake.connections.cend(),
            [&](const auto &c) { return c.key == key && (c.closedAt < 0) == open; });
    };
    state->chats()->listenToChat(QStringLiteral("first"));
    state->chats()->listenToChat(QStringLiteral("second"));
    QCOMPARE(state->realtime()->boundChatId().value_or(QString()), QStringLiteral("second"));
    // The late connection to "first" is closed as soon as it completes.
    QVERIFY(waitUntil([&] {
        return channelOpen(state->realtime()->chatChannel().socket())
            && keyCount(QStringLiteral("chat:first"), true) == 0
            && keyCount(QStringLiteral("chat:first"), false) == 1
            && keyCount(QStringLiteral("chat:second"), true) == 1;
    }));
    QCOMPARE(fake.openCount(), 1);
    QCOMPARE(state->realtime()->boundChatId().value_or(QString()), QStringLiteral("second"));

    // A chat that exists only here opens no channel and keeps the binding.
    state->chats()->listenToChat(QStringLiteral("local-42"));
    QCOMPARE(state->realtime()->boundChatId().value_or(QString()), QStringLiteral("second"));
    QVERIFY(channelOpen(state->realtime()->chatChannel().socket()));
    QCOMPARE(fake.connections.size(), 2);
}

void RealtimeFaultsTest::quickSwitchesLeaveOneSocket()
{
    QuietEventServer fake;
    auto state = presumedSignedIn(fake.baseUrl());
    const auto openChatSockets = [&] {
        return std::count_if(fake.connections.cbegin(), fake.connections.cend(), [](const auto &c) {
            return c.key.startsWith(QLatin1String("chat:")) && c.closedAt < 0;
        });
    };
    // A -> B -> A before anything connects, and A again while it opens.
    state->chats()->listenToChat(QStringLiteral("a"));
    state->chats()->listenToChat(QStringLiteral("b"));
    state->chats()->listenToChat(QStringLiteral("a"));
    state->chats()->listenToChat(QStringLiteral("a"));
    QVERIFY(waitUntil([&] { return channelOpen(state->realtime()->chatChannel().socket()); }));
    QTest::qWait(500); // late handshakes complete and are closed
    QCOMPARE(openChatSockets(), 1);
    QCOMPARE(state->realtime()->boundChatId().value_or(QString()), QStringLiteral("a"));
    QWebSocket *socket = state->realtime()->chatChannel().socket();
    const auto live = std::find_if(fake.connections.cbegin(), fake.connections.cend(),
        [](const auto &c) { return c.key.startsWith(QLatin1String("chat:")) && c.closedAt < 0; });
    QCOMPARE(live->key, QStringLiteral("chat:a"));
    // The superseded sockets said goodbye with a normal close frame.
    for (const auto &connection : std::as_const(fake.connections)) {
        if (connection.closedAt < 0)
            continue;
        QVERIFY(connection.closeFrame);
        QCOMPARE(connection.closeCode, int(QWebSocketProtocol::CloseCodeNormal));
    }

    // Listening to the open chat again keeps its socket.
    state->chats()->listenToChat(QStringLiteral("a"));
    QTest::qWait(200);
    QCOMPARE(state->realtime()->chatChannel().socket(), socket);
    QCOMPARE(openChatSockets(), 1);
}

void RealtimeFaultsTest::refusedHandshakeAsksForOneRefresh_data()
{
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<bool>("sessionEnds");
    QTest::newRow("refresh refused") << 401 << true;
    QTest::newRow("refresh not served") << 503 << false;
}

void RealtimeFaultsTest::refusedHandshakeAsksForOneRefresh()
{
    QFETCH(int, refreshStatus);
    QFETCH(bool, sessionEnds);
    const QByteArray userChannel = "/ws/events/user%3Au%207";
    // Every handshake and request is refused as if the access token had expired.
    CannedServer server([&](const RecordedRequest &request) {
        const QByteArray detail = request.path == QLatin1String("/api/auth/refresh")
            ? R"({"detail":"refresh"})"
            : R"({"detail":"token_expired"})";
        const int status = request.path == QLatin1String("/api/auth/refresh") ? refreshStatus : 401;
        return CannedAnswer { status, detail, { { "content-type", "application/json" } }, 0 };
    });
    auto state = presumedSignedIn(server.baseUrl());
    const auto notices = recordNotices(*state);
    const auto handshakes = [&] { return server.count(QString::fromLatin1(userChannel)); };
    const auto refreshes = [&] { return server.count(QStringLiteral("/api/auth/refresh")); };
    runTask(state->realtime()->connectUser());
    QVERIFY(waitUntil([&] { return refreshes() >= 1; }));
    QCOMPARE(server.requests.first().path, QString::fromLatin1(userChannel));
    QVERIFY2(anyStartsWith(*notices, QStringLiteral("Realtime summary unavailable: ")),
        qPrintable(notices->join(QLatin1String(" | "))));
    QVERIFY(notices->last().contains(QLatin1String("401")));

    if (sessionEnds) {
        // The server refused the refresh token: the session is over, and the
        // channel stops instead of knocking with a token nobody accepts.
        QTest::qWait(int(12 * shrunkTimings().reconnectUnit.count()));
        QCOMPARE(handshakes(), 1);
        QCOMPARE(refreshes(), 1);
        QVERIFY(!state->session()->api().refreshToken());
        QVERIFY(!state->realtime()->userChannel().socket());
    } else {
        // The server could not serve the refresh: the session stays and the
        // channel goes on with its reconnect delays, asking again each time.
        QVERIFY(waitUntil([&] { return handshakes() >= 3 && refreshes() >= 2; }, 10s));
        QCOMPARE(state->session()->api().refreshToken().value_or(QString()),
            QStringLiteral("refresh-1"));
        for (const RecordedRequest &request : std::as_const(server.requests)) {
            if (request.path == QLatin1String(userChannel))
                QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer access-1"));
        }
        QVERIFY(state->realtime()->userChannel().reconnectAttempts() >= 1);
    }
}

QTEST_GUILESS_MAIN(RealtimeFaultsTest)
#include "tst_realtime_faults.moc"
