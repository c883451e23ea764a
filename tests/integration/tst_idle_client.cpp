// A signed-in client with a chat open rests: left alone it sends nothing and
// changes nothing, and a message arriving in the open chat costs one read mark,
// not an endless exchange of read marks and summaries with the server.
#include "app/velunt_state.h"
#include "support/counting_proxy.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

const QString password = QStringLiteral("correct horse battery");

bool channelOpen(const EventChannel &channel)
{
    return channel.socket() && channel.socket()->state() == QAbstractSocket::ConnectedState;
}

// Registers through the client's own entry road, with the production timings
// (the first heartbeat is 25 s away), and opens the chat every account joins.
std::unique_ptr<VeluntState> clientInCommunityChat(const QString &baseUrl, const QString &name)
{
    auto state = testState(TestPlatform().make(baseUrl));
    if (!waitUntil([&] { return !state->restoringSession(); }))
        qFatal("restore did not end");
    const QString email = name + QStringLiteral("@example.com");
    const EmailCodeResult code = runTask(
        AccountApi(state->session()->api()).requestEmailCode(email, QStringLiteral("register")));
    runTask(state->account()->registerWithEmail(code.devCodeText(), password, email, password));
    runTask(state->account()->saveProfileSetup(QString(), QString(), name));
    RealtimeHub &realtime = *state->realtime();
    if (!waitUntil([&] { return channelOpen(realtime.userChannel()); }))
        qFatal("user channel did not open");
    const QString chatId = state->chats()->chats().at(0).id;
    state->chats()->openChat(chatId);
    state->chats()->setRoomInView(true); // read marks go out only for a room in view
    state->chats()->listenToChat(chatId);
    if (!waitUntil([&] {
            return channelOpen(realtime.chatChannel()) && !realtime.chatChannel().isResyncing()
                && !realtime.userChannel().isResyncing();
        }))
        qFatal("chat channel did not open");
    return state;
}

} // namespace

class IdleClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openChatRestsAndAMessageCostsOneReadMark();
};

void IdleClientTest::openChatRestsAndAMessageCostsOneReadMark()
{
    DevServerProcess server { { QStringLiteral("--test-mode") } };
    QVERIFY2(server.start(), qPrintable(server.output()));
    CountingProxy proxy(server.port());
    auto ann = clientInCommunityChat(proxy.baseUrl(), QStringLiteral("ann"));
    auto bob = clientInCommunityChat(server.baseUrl(), QStringLiteral("bob"));
    QVERIFY(proxy.settles(1s));

    proxy.clear();
    QSignalSpy changes(ann.get(), &VeluntState::changed);
    QTest::qWait(10000);
    QCOMPARE(proxy.requests(), QStringList());
    QCOMPARE(changes.count(), 0);

    // Bob writes into the chat Ann has open: Ann reads it once and rests again.
    const DemoChat shared = bob->chats()->chats().at(0);
    runTask(bob->chats()->sendChatMessage(shared, std::nullopt, QStringLiteral("hello ann")));
    QTRY_VERIFY(ann->chats()->openChatMessages().size() > 0
        && ann->chats()->openChatMessages().items().last().text == QStringLiteral("hello ann"));
    QVERIFY(proxy.settles(1s));
    const QString readMark
        = QStringLiteral("POST /api/chats/") + shared.id + QStringLiteral("/read");
    QVERIFY2(proxy.requests().count(readMark) <= 2, qPrintable(proxy.requests().join(u'\n')));
    QVERIFY2(proxy.requests().size() < 12, qPrintable(proxy.requests().join(u'\n')));
    QCOMPARE(ann->chats()->chatById(shared.id).value<DemoChat>().unreadCount, 0);

    proxy.clear();
    QTest::qWait(3000);
    QCOMPARE(proxy.requests(), QStringList());
}

QTEST_GUILESS_MAIN(IdleClientTest)
#include "tst_idle_client.moc"
