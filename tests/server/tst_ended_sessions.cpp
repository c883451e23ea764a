// A device session's event channels last no longer than the session. Every way
// the server ends a session closes the user and chat channels that session
// opened, at once and whatever else is still queued for them, so nothing sent
// afterwards reaches them; the account's other sessions keep theirs. An access
// token that merely runs out ends nothing: its channels stay open.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

// The same text goes in twice, as plain_text and as the single paragraph block, so the two forms
// of the message agree.
QJsonObject textMessage(const QString &text)
{
    return { { QStringLiteral("plain_text"), text },
        { QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), text } } } } };
}

// A signed-in session and the two channels it holds open.
struct ListeningSession
{
    QString accessToken;
    QString refreshToken;
    // Both listeners exist from construction but stay unopened until listen() runs. Holding them
    // by unique_ptr makes the session movable but not copyable, so each channel has one owner and
    // closes with it.
    std::unique_ptr<EventListener> userChannel = std::make_unique<EventListener>();
    std::unique_ptr<EventListener> chatChannel = std::make_unique<EventListener>();

    // One closed channel is enough to make this false.
    bool bothOpen() const { return userChannel->isOpen() && chatChannel->isOpen(); }
};

// The ways the server ends a session.
enum class Ending {
    SignOut,
    RevokeFromOtherDevice,
    RevokeOthers,
    PasswordChange,
    // The one ending that the test expects to take the account's other session with it.
    PasswordReset,
    RefreshTokenReused
};

} // namespace

// Lets addColumn and QFETCH carry the enum inside a QVariant. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class EndedSessionsTest : public QObject
{
    Q_OBJECT

private:
    // The data rows share one server, so the counter keeps addresses apart: the first row
    // registers alice.1 and bob.2, the second alice.3 and bob.4. Fresh accounts also keep a
    // password changed in one row from affecting the next. QVERIFY cannot be used in a function
    // that returns a value, so a failed registration is only logged here and shows up in the
    // caller's later checks.
    TestAccount newAccount(const QString &name)
    {
        const TestAccount account = m_api.registerAccount(
            QStringLiteral("%1.%2@sessions.test").arg(name).arg(++m_accounts));
        if (account.accessToken.isEmpty())
            qWarning("could not register %s", qPrintable(name));
        return account;
    }

    // Uses the test route, which takes the members by e-mail address and is called without an
    // access token. A reply without an id gives an empty string.
    QString chatOf(const TestAccount &first, const TestAccount &second)
    {
        return m_api
            .post(QStringLiteral("/test/chats"),
                QJsonObject { { QStringLiteral("title"), QStringLiteral("Pair") },
                    { QStringLiteral("member_emails"), QJsonArray { first.email, second.email } } })
            .object()
            .value(QStringLiteral("id"))
            .toString();
    }

    // Signs the account in once more: a second device session.
    ListeningSession signIn(const TestAccount &account)
    {
        const QJsonObject pair = m_api.login(account.email, account.password).object();
        ListeningSession session;
        session.accessToken = pair.value(QStringLiteral("access_token")).toString();
        // Kept for RefreshTokenReused alone; the other endings work with access tokens or the
        // e-mail address.
        session.refreshToken = pair.value(QStringLiteral("refresh_token")).toString();
        return session;
    }

    // The server is a parameter because the expiry test listens on one of its own. The user id
    // must be that of the account the access token belongs to. If the user channel does not open,
    // the chat channel is not tried.
    bool listen(DevServerProcess &server, ListeningSession &session, const QString &userId,
        const QString &chatId)
    {
        return session.userChannel->open(
                   server.port(), QStringLiteral("user:") + userId, session.accessToken)
            && session.chatChannel->open(
                server.port(), QStringLiteral("chat:") + chatId, session.accessToken);
    }

    // The device list marks as current the session whose token asks for it, so the id of a session
    // can only be found with that session's own token. The result is empty if no entry is marked.
    QString sessionIdOf(const QString &accessToken)
    {
        for (const QJsonValue &device :
            m_api.get(QStringLiteral("/profile/devices"), accessToken).array()) {
            if (device.toObject().value(QStringLiteral("current")).toBool())
                return device.toObject().value(QStringLiteral("id")).toString();
        }
        return {};
    }

    // Ends the session `ending` the given way; `other` is the account's other session.
    int end(Ending ending, const TestAccount &account, const ListeningSession &endingSession,
        const ListeningSession &other)
    {
        // Used by the two password endings only. The account passed in is const and keeps its old
        // password, so after those endings it can no longer be used to sign in.
        const QString newPassword = randomPassword();
        switch (ending) {
        case Ending::SignOut:
            return m_api
                .post(QStringLiteral("/auth/logout"), QJsonObject {}, endingSession.accessToken)
                .status;
        case Ending::RevokeFromOtherDevice:
            // Two tokens are at work: the ending session's finds its id, then the other session's
            // asks for the revocation.
            return m_api
                .post(QStringLiteral("/profile/devices/%1/revoke")
                          .arg(sessionIdOf(endingSession.accessToken)),
                    QJsonObject {}, other.accessToken)
                .status;
        // Called by the session that is to survive, which makes the ending session one of the
        // "others".
        case Ending::RevokeOthers:
            return m_api
                .post(QStringLiteral("/profile/devices/revoke-others"), QJsonObject {},
                    other.accessToken)
                .status;
        // The change is made from the other session, which is why that one is expected to live on.
        case Ending::PasswordChange:
            return m_api
                .post(QStringLiteral("/auth/password/change"),
                    QJsonObject { { QStringLiteral("current_password"), account.password },
                        { QStringLiteral("new_password"), newPassword },
                        { QStringLiteral("confirm_new_password"), newPassword } },
                    other.accessToken)
                .status;
        // The braces give the local variable a scope of its own; without them the jump to the next
        // case would cross its initialisation and not compile. The request carries no access
        // token, only the code that the server hands back in dev_code, so no session is the caller
        // here.
        case Ending::PasswordReset: {
            const QString code = m_api.requestCode(account.email, QStringLiteral("password_reset"))
                                     .object()
                                     .value(QStringLiteral("dev_code"))
                                     .toString();
            return m_api
                .post(QStringLiteral("/auth/password/reset"),
                    QJsonObject { { QStringLiteral("email"), account.email },
                        { QStringLiteral("code"), code },
                        { QStringLiteral("new_password"), newPassword },
                        { QStringLiteral("confirm_new_password"), newPassword } })
                .status;
        }
        case Ending::RefreshTokenReused: {
            const QJsonObject token { { QStringLiteral("refresh_token"),
                endingSession.refreshToken } };
            // The first refresh spends the token, and its reply is ignored. The second presents
            // the spent token again, which is what ends the session. Its 401 is the wanted answer
            // and is turned into 200 so the caller can compare every ending alike; any other
            // status becomes 0 and fails there.
            m_api.post(QStringLiteral("/auth/refresh"), token);
            return m_api.post(QStringLiteral("/auth/refresh"), token).status == 401 ? 200 : 0;
        }
        }
        // Each enumerator returns above, so this is reached only by a value outside the enum, and
        // 0 cannot pass for the expected 200.
        return 0;
    }

    // Counts instead of looking for one match, so a message delivered twice gives 2 and fails a
    // comparison with 1.
    int createdMessages(const EventListener &channel, const QString &messageId) const
    {
        int count = 0;
        for (const QJsonObject &event : channel.ofType(QStringLiteral("chat.message.created")))
            count += event.value(QStringLiteral("message_id")).toString() == messageId ? 1 : 0;
        return count;
    }

    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    int m_accounts = 0;

private slots:
    void initTestCase()
    {
        // Test mode is needed for the /test/chats route. If a check fails in this function, Qt
        // Test runs none of the tests.
        m_server
            = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
        QVERIFY(m_server->start());
        m_api.setBaseUrl(m_server->baseUrl());
    }

    void endingASessionClosesItsChannels_data()
    {
        // Column names and types must match the QFETCH calls in the test function, since the
        // lookup is by name at run time.
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("otherSessionSurvives");
        QTest::newRow("sign-out") << Ending::SignOut << true;
        QTest::newRow("revoke from the other device") << Ending::RevokeFromOtherDevice << true;
        QTest::newRow("only this device, on the other one") << Ending::RevokeOthers << true;
        QTest::newRow("password change on the other device") << Ending::PasswordChange << true;
        QTest::newRow("password reset") << Ending::PasswordReset << false;
        QTest::newRow("refresh token used twice") << Ending::RefreshTokenReused << true;
    }

    void endingASessionClosesItsChannels()
    {
        QFETCH(Ending, ending);
        QFETCH(bool, otherSessionSurvives);
        const TestAccount alice = newAccount(QStringLiteral("alice"));
        const TestAccount bob = newAccount(QStringLiteral("bob"));
        const QString chatId = chatOf(alice, bob);
        ListeningSession endingSession = signIn(alice);
        ListeningSession other = signIn(alice);
        ListeningSession bobSession;
        // Bob listens with the token from his registration; he never refreshes, so the refresh
        // token stays empty.
        bobSession.accessToken = bob.accessToken;
        QVERIFY(listen(*m_server, endingSession, alice.id, chatId));
        // The other session opens the very same channel names as the ending one, so closing by
        // channel name instead of by session would be noticed below.
        QVERIFY(listen(*m_server, other, alice.id, chatId));
        QVERIFY(listen(*m_server, bobSession, bob.id, chatId));

        QCOMPARE(end(ending, alice, endingSession, other), 200);
        QVERIFY2(endingSession.userChannel->waitUntilClosed(), "the user channel stayed open");
        QVERIFY2(endingSession.chatChannel->waitUntilClosed(), "the chat channel stayed open");
        // Code and reason are read only after both waits, when the close has arrived. The code is
        // 1008 in the WebSocket protocol.
        QCOMPARE(
            endingSession.userChannel->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(endingSession.chatChannel->closeReason(), QStringLiteral("session_ended"));

        // What is sent after the end reaches the channels still open, and only those.
        const QJsonObject sent
            = m_api
                  .post(QStringLiteral("/chats/%1/messages").arg(chatId),
                      textMessage(QStringLiteral("after the end")), bob.accessToken)
                  .object();
        const QString messageId = sent.value(QStringLiteral("id")).toString();
        // An event without a message_id reads as an empty string, so an empty id here would match
        // such events and spoil the counts.
        QVERIFY(!messageId.isEmpty());
        QVERIFY(bobSession.chatChannel->settle());
        // Bob's copy is established first: it shows that the message went out, which gives the
        // zero for the ended session its meaning.
        QCOMPARE(createdMessages(*bobSession.chatChannel, messageId), 1);
        QCOMPARE(createdMessages(*endingSession.chatChannel, messageId), 0);
        // No message was sent in this chat before the session ended, so a single summary update of
        // any kind would be one that came too late.
        QVERIFY(
            endingSession.userChannel->ofType(QStringLiteral("chat.summary.updated")).isEmpty());
        QCOMPARE(other.bothOpen(), otherSessionSurvives);
        if (otherSessionSurvives) {
            QVERIFY(other.chatChannel->settle());
            QCOMPARE(createdMessages(*other.chatChannel, messageId), 1);
            QVERIFY(other.userChannel->settle());
            QVERIFY(!other.userChannel->ofType(QStringLiteral("chat.summary.updated")).isEmpty());
        }
        // The ended session cannot open them again.
        QCOMPARE(rawUpgrade(m_server->port(), eventsPath(QStringLiteral("user:") + alice.id),
                     endingSession.accessToken)
                     .status,
            401);
    }

    // Clients reconnect with the token they hold; until they do, a token that
    // ran out leaves the channel as it was.
    void anExpiredAccessTokenLeavesItsChannelsOpen()
    {
        // A separate server with a token lifetime of three seconds, so the tokens of the shared
        // one are not affected. It needs its own client too, since m_api points at the shared
        // server.
        DevServerProcess shortLived({ QStringLiteral("--test-mode"),
            QStringLiteral("--access-token-ttl"), QStringLiteral("3") });
        QVERIFY(shortLived.start());
        ApiClient api;
        api.setBaseUrl(shortLived.baseUrl());
        const TestAccount alice = api.registerAccount(QStringLiteral("alice@expiry.test"));
        const TestAccount bob = api.registerAccount(QStringLiteral("bob@expiry.test"));
        const QString chatId
            = api.post(QStringLiteral("/test/chats"),
                     QJsonObject { { QStringLiteral("title"), QStringLiteral("Pair") },
                         { QStringLiteral("member_emails"),
                             QJsonArray { alice.email, bob.email } } })
                  .object()
                  .value(QStringLiteral("id"))
                  .toString();
        ListeningSession session;
        session.accessToken = alice.accessToken;
        QVERIFY(listen(shortLived, session, alice.id, chatId));

        // Asks until the server itself calls the token expired, instead of sleeping for a fixed
        // time. The channels were opened before this with that same token.
        QVERIFY(waitUntil([&] {
            return api.get(QStringLiteral("/auth/me"), alice.accessToken).detail()
                == QJsonValue(QStringLiteral("token_expired"));
        }));
        // Bob's registration token has the same short lifetime and is about as old as Alice's, so
        // he signs in again for one that can still send.
        const QString bobToken = api.login(bob.email, bob.password)
                                     .object()
                                     .value(QStringLiteral("access_token"))
                                     .toString();
        const QString messageId = api.post(QStringLiteral("/chats/%1/messages").arg(chatId),
                                         textMessage(QStringLiteral("still here")), bobToken)
                                      .object()
                                      .value(QStringLiteral("id"))
                                      .toString();
        QVERIFY(!messageId.isEmpty());
        QVERIFY(session.chatChannel->settle());
        QCOMPARE(createdMessages(*session.chatChannel, messageId), 1);
        QVERIFY(session.userChannel->settle());
        // Asked last, after the message was delivered and both channels settled, so it speaks for
        // the time well after expiry.
        QVERIFY(session.bothOpen());
    }
};

// Provides main(), which runs the private slots in the order they are declared. The .moc include
// below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(EndedSessionsTest)
#include "tst_ended_sessions.moc"
