// A chat id goes into request paths as one segment. Ids that URLs resolve as
// dot segments ("", ".", "..") fail before any request, whatever their
// encoding; every other id, "/" and "?" included, reaches exactly its own
// chat's paths, where the dev server answers that there is no such chat.
#include "app/velunt_state.h"
#include "support/counting_proxy.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

using namespace std::chrono_literals;

const QString password = QStringLiteral("correct horse battery");

} // namespace

// One server, one proxy and one signed-in client serve every row of the table. A row therefore
// empties the proxy's log before it acts and waits for silence before it reads the log, so that
// the requests it compares are its own.
class ChatPathIdsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void idStaysInItsPath_data();
    void idStaysInItsPath();
    void cleanupTestCase();

private:
    // The server is declared first and so destroyed last, after the proxy that forwards to its
    // port and the client that talks to the proxy.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    std::unique_ptr<CountingProxy> m_proxy;
    std::unique_ptr<VeluntState> m_state;
};

void ChatPathIdsTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_proxy = std::make_unique<CountingProxy>(m_server.port());
    m_state = testState(TestPlatform().make(m_proxy->baseUrl()));
    QVERIFY(waitUntil([&] { return !m_state->restoringSession(); }));
    const QString email = QStringLiteral("dots@example.com");
    // The code is asked for through the bare API because its answer carries the dev code that
    // registerWithEmail needs next.
    const EmailCodeResult code = runTask(
        AccountApi(m_state->session()->api()).requestEmailCode(email, QStringLiteral("register")));
    runTask(m_state->account()->registerWithEmail(code.devCodeText(), password, email, password));
    QVERIFY(m_state->session()->signedIn());
    // Requests that follow the sign-in must be over before the first row clears the log, or a late
    // one would be counted against that row.
    QVERIFY(m_proxy->settles(1s));
}

void ChatPathIdsTest::idStaysInItsPath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment"); // empty: no request at all

    QTest::newRow("..") << ".."
                        << "";
    QTest::newRow(".") << "."
                       << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("slash") << "a/b"
                           << "a%2Fb";
    QTest::newRow("question mark") << "a?b"
                                   << "a%3Fb";
    // Only the slashes need encoding: once they are %2F, the dots are part of a longer segment.
    // Sent raw, the id would resolve to "read" directly under the chats path.
    QTest::newRow("dots between slashes") << "x/../read"
                                          << "x%2F..%2Fread";
    // The percent sign is itself encoded, so the server decodes the segment back to the literal
    // "%2E%2E". Sent unchanged, it would count as "..".
    QTest::newRow("encoded dots") << "%2E%2E"
                                  << "%252E%252E";
    // Three dots are an ordinary name to a URL, so they pass as they are.
    QTest::newRow("three dots") << "..."
                                << "...";
}

void ChatPathIdsTest::idStaysInItsPath()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    ChatStore &chats = *m_state->chats();
    DemoChat target;
    target.id = id;
    target.title = QStringLiteral("Chat");
    m_proxy->clear();

    // Each call reports in the same chatsNotice, so the text is copied before the next call can
    // replace it.
    runTask(chats.sendChatMessage(target, std::nullopt, QStringLiteral("hello")));
    // Never reported as sent: the message stays on this device, refused.
    const QString sendNotice = chats.chatsNotice();
    QVERIFY(chats.chatById(id).value<DemoChat>().messages.last().id.startsWith(
        QLatin1String("local-message-")));
    runTask(chats.refreshChatMessages(id));
    const QString refreshNotice = chats.chatsNotice();
    runTask(chats.markChatRead(id));
    // The wait matters most for refused ids: an empty log proves something only after a late
    // request has had its chance to arrive.
    QVERIFY(m_proxy->settles(300ms));

    if (segment.isEmpty()) {
        QVERIFY2(m_proxy->requests().isEmpty(), qPrintable(m_proxy->requests().join(u',')));
        const QString refused
            = QStringLiteral("FormatException: \"%1\" cannot be used as an id in a path").arg(id);
        QCOMPARE(sendNotice, QStringLiteral("Message not sent: ") + refused);
        QCOMPARE(refreshNotice, QStringLiteral("Chat refresh failed: ") + refused);
        return;
    }
    const QString path = QStringLiteral("/api/chats/") + segment;
    // The whole list is compared, so a retry, a changed order or a request to another path fails
    // the row. For "a/b" the first entry is "POST /api/chats/a%2Fb/messages".
    QCOMPARE(m_proxy->requests(),
        QStringList({ QStringLiteral("POST ") + path + QStringLiteral("/messages"),
            QStringLiteral("GET ") + path + QStringLiteral("/messages"),
            QStringLiteral("POST ") + path + QStringLiteral("/read") }));
    QCOMPARE(sendNotice, QStringLiteral("Message not sent: chat_not_found"));
    QCOMPARE(refreshNotice,
        QStringLiteral("Chat refresh failed: VeluntApiException(404, chat_not_found)"));
}

void ChatPathIdsTest::cleanupTestCase()
{
    // The client goes while the proxy and the server are still running.
    m_state.reset();
}

QTEST_GUILESS_MAIN(ChatPathIdsTest)
#include "tst_chat_path_ids.moc"
