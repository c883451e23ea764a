// Messages written while the server is away, with two live clients on a real
// velunt-devserver: they stay in their chat marked as not sent, survive a
// refresh, a restart of the server and a restart of the client, and reach the
// other member exactly once when the server is back. A message the server
// refuses says why and is not sent again on its own.
#include "app/velunt_state.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

std::shared_ptr<VeluntPlatform> quickPlatform(const QString &baseUrl, const QString &dataFolder)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::make_shared<MemorySecureStore>();
    platform->dataFolder = dataFolder;
    platform->realtime.heartbeat = 250ms;
    platform->realtime.silence = 5s;
    platform->realtime.reconnectUnit = 100ms;
    platform->realtime.openTimeout = 5s;
    return platform;
}

std::unique_ptr<VeluntState> startState(std::shared_ptr<VeluntPlatform> platform)
{
    auto state = testState(std::move(platform));
    if (!waitUntil([&] { return !state->restoringSession(); }, 20s))
        qFatal("restore did not end");
    return state;
}

QList<DemoMessage> messagesOf(VeluntState &state, const QString &chatId)
{
    const QVariant chat = state.chats()->chatById(chatId);
    return chat.isValid() ? chat.value<DemoChat>().messages : QList<DemoMessage>();
}

// The messages of the chat with that text, as the state shows them.
QList<DemoMessage> withText(VeluntState &state, const QString &chatId, const QString &text)
{
    QList<DemoMessage> found;
    for (const DemoMessage &message : messagesOf(state, chatId)) {
        if (message.text == text)
            found.append(message);
    }
    return found;
}

bool storedOnce(VeluntState &state, const QString &chatId, const QString &text)
{
    const QList<DemoMessage> found = withText(state, chatId, text);
    return found.size() == 1 && !found.first().notSent() && !isLocalId(found.first().id);
}

} // namespace

class UnsentMessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void waitsForTheServerAndGoesOutOnce();
    void survivesARestartOfTheClient();
    void refusalSaysWhyAndWaitsForTheUser();

private:
    void send(const QString &text);
    // B reads the shared chat from the server.
    bool bobHasOnce(const QString &text);

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    QTemporaryDir m_annData;
    std::shared_ptr<VeluntPlatform> m_annPlatform;
    std::unique_ptr<VeluntState> m_ann;
    std::unique_ptr<VeluntState> m_bob;
    QString m_chatId;
};

void UnsentMessagesTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_annPlatform = quickPlatform(m_server.baseUrl(), m_annData.path());
    m_ann = startState(m_annPlatform);
    QVERIFY(
        registerThroughClient(*m_ann, QStringLiteral("ann@example.com"), QStringLiteral("ann")));
    m_bob = startState(quickPlatform(m_server.baseUrl(), QString()));
    QVERIFY(
        registerThroughClient(*m_bob, QStringLiteral("bob@example.com"), QStringLiteral("bob")));

    m_chatId = createServerChat(*m_ann, QStringLiteral("Ann and Bob"),
        { QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
    QVERIFY(!m_chatId.isEmpty());
    runTask(m_ann->chats()->refreshChats());
    runTask(m_bob->chats()->refreshChats());
    m_ann->chats()->openChat(m_chatId);
    m_ann->chats()->listenToChat(m_chatId);
}

void UnsentMessagesTest::send(const QString &text)
{
    const QVariant chat = m_ann->chats()->chatById(m_chatId);
    QVERIFY(chat.isValid());
    runTask(m_ann->chats()->sendChatMessage(chat.value<DemoChat>(), std::nullopt, text));
}

bool UnsentMessagesTest::bobHasOnce(const QString &text)
{
    return waitUntil([&] {
        runTask(m_bob->chats()->refreshChatMessages(m_chatId));
        return storedOnce(*m_bob, m_chatId, text);
    });
}

void UnsentMessagesTest::waitsForTheServerAndGoesOutOnce()
{
    const QString text = QStringLiteral("written while the server is down");
    m_server.stop();
    send(text);
    QList<DemoMessage> shown = withText(*m_ann, m_chatId, text);
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().notSent());
    QCOMPARE(m_ann->chats()->openChatMessages().items().last().id, shown.first().id);
    QVERIFY(!QDir(m_annData.path()).entryList({ QStringLiteral("outbox-*.json") }).isEmpty());

    // A failing refresh does not take it away.
    runTask(m_ann->chats()->refreshChats(true));
    runTask(m_ann->chats()->refreshChatMessages(m_chatId));
    QCOMPARE(withText(*m_ann, m_chatId, text).size(), 1);

    // The server comes back: the channels reconnect and the message goes out.
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    QVERIFY(waitUntil([&] { return storedOnce(*m_ann, m_chatId, text); }, 20s));
    QVERIFY(m_ann->chats()->outbox().messages().isEmpty());
    QVERIFY(bobHasOnce(text));
}

void UnsentMessagesTest::survivesARestartOfTheClient()
{
    const QString text = QStringLiteral("written before the client stopped");
    m_server.stop();
    send(text);
    const QList<DemoMessage> kept = withText(*m_ann, m_chatId, text);
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().notSent());
    m_ann.reset();

    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_ann = startState(m_annPlatform);
    QVERIFY(m_ann->session()->signedIn());
    QVERIFY(waitUntil([&] { return storedOnce(*m_ann, m_chatId, text); }, 20s));
    QVERIFY(bobHasOnce(text));
    // Sent once: the earlier message did not go out a second time either.
    QVERIFY(bobHasOnce(QStringLiteral("written while the server is down")));
}

void UnsentMessagesTest::refusalSaysWhyAndWaitsForTheUser()
{
    m_ann->chats()->openChat(m_chatId);
    const QString tooLong(20000, QLatin1Char('x'));
    send(tooLong);
    const QList<DemoMessage> refused = withText(*m_ann, m_chatId, tooLong);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().delivery, DemoMessage::Delivery::Refused);
    QCOMPARE(refused.first().sendError, QStringLiteral("message_too_long"));
    QCOMPARE(m_ann->chats()->chatsNotice(), QStringLiteral("Message not sent: message_too_long"));

    // The next message goes out past it, and reconnects leave it alone.
    send(QStringLiteral("short one"));
    QVERIFY(storedOnce(*m_ann, m_chatId, QStringLiteral("short one")));
    runTask(m_ann->chats()->sendOutbox());
    QCOMPARE(withText(*m_ann, m_chatId, tooLong).first().delivery, DemoMessage::Delivery::Refused);

    m_ann->chats()->discardUnsent(refused.first().id);
    QVERIFY(withText(*m_ann, m_chatId, tooLong).isEmpty());
    QVERIFY(m_ann->chats()->outbox().messages().isEmpty());
}

QTEST_GUILESS_MAIN(UnsentMessagesTest)
#include "tst_unsent_messages.moc"
