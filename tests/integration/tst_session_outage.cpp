// The session across server outages, against a real velunt-devserver and the
// real Secret Service: a start while the server is away keeps the session and
// shows the shell offline until the server is back, an access token that
// expired while the server was away costs the user channel one refresh, and a
// call status that could not be read is read again once the server is back.
#include "app/velunt_state.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

const QString password = QStringLiteral("correct horse battery");

std::unique_ptr<VeluntState> startState(const QString &baseUrl, std::shared_ptr<SecureStore> store)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::move(store);
    platform->realtime.reconnectUnit = 100ms;
    platform->realtime.openTimeout = 2s;
    auto state = testState(platform);
    if (!waitUntil([&] { return !state->restoringSession(); }, 20s))
        qFatal("restore did not end");
    return state;
}

// Registers email with a username, as a person does on a first start.
void registerUser(VeluntState &state, const QString &email, const QString &username)
{
    state.account()->setOnboardingDone(true);
    const EmailCodeResult code = runTask(
        AccountApi(state.session()->api()).requestEmailCode(email, QStringLiteral("register")));
    runTask(state.account()->registerWithEmail(code.devCodeText(), password, email, password));
    runTask(state.account()->saveProfileSetup(QStringLiteral("Dora"), QString(), username));
}

bool userChannelLive(VeluntState &state)
{
    const QWebSocket *socket = state.realtime()->userChannel().socket();
    return socket && socket->state() == QAbstractSocket::ConnectedState
        && state.realtime()->userChannel().reconnectAttempts() == 0;
}

QString stored(SecureStore &store, const QString &key)
{
    return runTask(store.read(key)).value_or(QString());
}

} // namespace

class SessionOutageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startWithoutServerKeepsSessionAndRecovers();
    void tokenExpiredDuringOutageCostsOneRefresh();
    void callStatusNoticeGoesOnceTheServerIsBack();
};

void SessionOutageTest::startWithoutServerKeepsSessionAndRecovers()
{
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    auto store = std::make_shared<KeychainSecureStore>(QStringLiteral("VeluntOutage"));
    auto first = startState(server.baseUrl(), store);
    registerUser(*first, QStringLiteral("dora@example.com"), QStringLiteral("dora"));
    QCOMPARE(first->route(), QStringLiteral("shell"));
    const QString access = stored(*store, VeluntSessionStore::accessTokenKey);
    const QString refresh = stored(*store, VeluntSessionStore::refreshTokenKey);
    QVERIFY(!refresh.isEmpty());
    first.reset();

    // The laptop starts without the server: the session and its user stay.
    server.stop();
    auto state = startState(server.baseUrl(), store);
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QVERIFY2(state->offlineNotice().contains(QLatin1String("offline, retrying")),
        qPrintable(state->offlineNotice()));
    QVERIFY(state->account()->authMessage().isNull());
    QCOMPARE(state->session()->profileName(), QStringLiteral("Dora"));
    QCOMPARE(state->session()->profileHandle(), QStringLiteral("@dora"));
    QCOMPARE(stored(*store, VeluntSessionStore::accessTokenKey), access);
    QCOMPARE(stored(*store, VeluntSessionStore::refreshTokenKey), refresh);
    QCOMPARE(state->session()->api().refreshToken().value_or(QString()), refresh);
    QVERIFY(state->forum()->forumCategories().isEmpty()); // nothing fetched yet
    QTest::qWait(1000); // several retries meet the closed port
    QVERIFY(!state->offlineNotice().isEmpty());
    QCOMPARE(stored(*store, VeluntSessionStore::refreshTokenKey), refresh);

    // The server comes back: the client finds it by itself, loads the content,
    // opens the user channel and drops the offline line.
    QVERIFY2(server.start(), qPrintable(server.output()));
    QVERIFY2(waitUntil(
                 [&] {
                     return state->offlineNotice().isEmpty()
                         && !state->forum()->forumCategories().isEmpty() && userChannelLive(*state);
                 },
                 15s),
        qPrintable(state->offlineNotice() + QLatin1Char(' ') + state->primaryNotice()));
    QVERIFY2(state->primaryNotice().isNull(), qPrintable(state->primaryNotice()));
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QCOMPARE(state->session()->user()->username.value_or(QString()), QStringLiteral("dora"));
}

void SessionOutageTest::tokenExpiredDuringOutageCostsOneRefresh()
{
    // Access tokens live two seconds, so one expires while the server is away.
    DevServerProcess server { { QStringLiteral("--access-token-ttl"), QStringLiteral("2") } };
    QVERIFY2(server.start(), qPrintable(server.output()));
    auto store = std::make_shared<KeychainSecureStore>(QStringLiteral("VeluntOutageExpiry"));
    auto state = startState(server.baseUrl(), store);
    registerUser(*state, QStringLiteral("eli@example.com"), QStringLiteral("eli"));
    QVERIFY(waitUntil([&] {
        return userChannelLive(*state) && !state->realtime()->userChannel().isResyncing();
    }));
    const QByteArray bearerBefore
        = state->realtime()->userChannel().socket()->request().rawHeader("authorization");
    QSignalSpy refreshes(&state->session()->api(), &VeluntApi::refreshFinished);
    // How many refreshes had run when the channel opened again.
    int refreshesAtOpen = -1;
    connect(&state->realtime()->userChannel(), &EventChannel::opened, this,
        [&] { refreshesAtOpen = int(refreshes.count()); });
    QStringList notices;
    connect(state.get(), &VeluntState::changed, this, [&] {
        if (notices.isEmpty() || notices.last() != state->chats()->chatsNotice())
            notices.append(state->chats()->chatsNotice());
    });

    server.stop();
    QTest::qWait(3200); // expiry is checked in whole seconds
    QCOMPARE(refreshes.count(), 0);
    QVERIFY2(server.start(), qPrintable(server.output()));

    // The first handshake is refused with 401, one refresh follows, and the
    // channel opens with the new token.
    QVERIFY2(waitUntil([&] { return refreshesAtOpen >= 0 && userChannelLive(*state); }, 15s),
        qPrintable(notices.join(QLatin1String(" | "))));
    QCOMPARE(refreshesAtOpen, 1);
    QCOMPARE(refreshes.first().first().toBool(), true);
    QVERIFY2(std::any_of(notices.cbegin(), notices.cend(),
                 [](const QString &notice) {
                     return notice.startsWith(QLatin1String("Realtime summary unavailable: "))
                         && notice.contains(QLatin1String("401"));
                 }),
        qPrintable(notices.join(QLatin1String(" | "))));
    const QByteArray bearerAfter
        = state->realtime()->userChannel().socket()->request().rawHeader("authorization");
    QVERIFY(bearerAfter.startsWith("Bearer "));
    QVERIFY(bearerAfter != bearerBefore);
    QVERIFY(state->offlineNotice().isEmpty());
}

void SessionOutageTest::callStatusNoticeGoesOnceTheServerIsBack()
{
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    auto store = std::make_shared<KeychainSecureStore>(QStringLiteral("VeluntOutageCalls"));
    auto state = startState(server.baseUrl(), store);
    registerUser(*state, QStringLiteral("fay@example.com"), QStringLiteral("fay"));
    QVERIFY(waitUntil([&] {
        return userChannelLive(*state) && !state->realtime()->userChannel().isResyncing();
    }));
    QVERIFY(!state->chats()->chats().isEmpty());
    const QString chatId = state->chats()->chats().at(0).id; // the community chat
    state->chats()->openChat(chatId);
    state->chats()->listenToChat(chatId);
    const auto chatChannelLive = [&] {
        const QWebSocket *socket = state->realtime()->chatChannel().socket();
        return socket && socket->state() == QAbstractSocket::ConnectedState
            && !state->realtime()->chatChannel().isResyncing();
    };
    QVERIFY(waitUntil(chatChannelLive));
    QVERIFY(state->calls()->callNotice().isEmpty());

    server.stop();
    runTask(state->calls()->refreshActiveCall(chatId));
    QVERIFY2(state->calls()->callNotice().startsWith(QLatin1String("Call status unavailable: ")),
        qPrintable(state->calls()->callNotice()));
    QCOMPARE(state->calls()->callNoticeChatId(), chatId);

    // Back: the channels reconnect within about a second, and the call is
    // looked up again with them.
    QVERIFY2(server.start(), qPrintable(server.output()));
    QVERIFY(waitUntil([&] { return chatChannelLive() && userChannelLive(*state); }, 15s));
    QVERIFY2(waitUntil([&] { return state->calls()->callNotice().isEmpty(); }, 3s),
        qPrintable(state->calls()->callNotice()));
    QVERIFY(!state->calls()->activeCallForChat(chatId));
}

QTEST_GUILESS_MAIN(SessionOutageTest)
#include "tst_session_outage.moc"
