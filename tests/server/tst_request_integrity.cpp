// A request either does all it set out to do or leaves no trace, whatever it
// leaves out or slips in.

#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object gives an empty object here, not an error, so a caller should
// check the status before it trusts a missing field.
QJsonObject jsonBody(const RawReply &reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

// Eight NUL characters: long enough, and nothing anyone can type.
const QString nulPassword(8, QChar(u'\0'));

} // namespace

// All tests share one running server and one client, and accounts made by one test stay there for
// the next. The tests keep apart by registering under addresses from newEmail, so none depends on
// what another left behind.
class RequestIntegrityTest : public QObject
{
    Q_OBJECT

private:
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@integrity.test").arg(name).arg(++m_accounts);
    }

    // Takes the code straight from the server's reply to the code request, so no mail has to be
    // read. The purpose must match the flow that will spend the code, here "register" or
    // "password_reset".
    QString devCode(const QString &email, const QString &purpose)
    {
        return m_api.requestCode(email, purpose)
            .object()
            .value(QStringLiteral("dev_code"))
            .toString();
    }

    // Reads the list through the API as the account itself, so it shows what its owner would see,
    // not what rows the database holds.
    QStringList chatTitles(const TestAccount &account)
    {
        QStringList titles;
        for (const QJsonValue &chat :
            m_api.get(QStringLiteral("/chats"), account.accessToken).array())
            titles.append(chat.toObject().value(QStringLiteral("title")).toString());
        return titles;
    }

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    ApiClient m_api;
    int m_accounts = 0;

private slots:
    // Qt Test runs this once before the test functions and does not run them if it fails, so they
    // can take a started server and a set base URL for granted.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_api.setBaseUrl(m_server.baseUrl());
    }

    void aRequestThatFailsUnexpectedlyLeavesNoWrites()
    {
        const TestAccount alice = m_api.registerAccount(newEmail(QStringLiteral("alice")));
        QVERIFY(!alice.accessToken.isEmpty());
        // Both calls name alice as a member, so a chat left over from the failed one would turn up
        // in her list. Only the title and the fail_after_writes flag differ between them.
        const auto testChat = [&](const QString &title, bool fail) {
            return m_api.post(QStringLiteral("/test/chats"),
                QJsonObject { { QStringLiteral("title"), title },
                    { QStringLiteral("member_emails"), QJsonArray { alice.email } },
                    { QStringLiteral("fail_after_writes"), fail } });
        };
        const Reply failed = testChat(QStringLiteral("Half done"), true);
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.detail().toString(), QStringLiteral("internal_error"));
        // The same request without the fault has to succeed and be listed. Without this control, a
        // list that never showed test chats would make the absence of "Half done" prove nothing.
        QCOMPARE(testChat(QStringLiteral("Done"), false).status, 200);
        const QStringList titles = chatTitles(alice);
        QVERIFY2(titles.contains(QStringLiteral("Done")), qPrintable(titles.join(u',')));
        QVERIFY2(!titles.contains(QStringLiteral("Half done")), qPrintable(titles.join(u',')));
    }

    // Requests straight off a socket carry no User-Agent (nor a device id).
    void registrationAndSignInNeedNoUserAgent()
    {
        // Only the registration and the sign-in go over the raw socket. The code for the
        // registration is still requested through the ordinary client.
        const QString email = newEmail(QStringLiteral("bare"));
        const QString password = randomPassword();
        const RawReply registered = rawRequest(m_server.port(),
            jsonPost("/api/auth/register",
                compact({ { QStringLiteral("email"), email },
                    { QStringLiteral("code"), devCode(email, QStringLiteral("register")) },
                    { QStringLiteral("password"), password },
                    { QStringLiteral("confirm_password"), password } })));
        QCOMPARE(registered.status, 200);
        const RawReply signedIn = rawRequest(m_server.port(),
            jsonPost("/api/auth/login",
                compact({ { QStringLiteral("email"), email },
                    { QStringLiteral("password"), password } })));
        QCOMPARE(signedIn.status, 200);

        const QString token = jsonBody(signedIn).value(QStringLiteral("access_token")).toString();
        const QJsonArray sessions = m_api.get(QStringLiteral("/profile/devices"), token).array();
        // Registration opens one session and the sign-in a second, and the list covers both
        // although it is asked for with the second one's token.
        QCOMPARE(sessions.size(), 2);
        for (const QJsonValue &session : sessions) {
            // The missing header must be reported as a string without text. A null or an absent
            // field would fail, since QJsonValue compares the type too.
            QCOMPARE(session.toObject().value(QStringLiteral("user_agent")), QJsonValue(QString()));
            QCOMPARE(session.toObject().value(QStringLiteral("revoked")), QJsonValue(false));
        }
    }

    void passwordsOfNulCharactersAreRefused_data()
    {
        // The value picks the branch in the test, names the address and, for the first two rows,
        // is also the purpose of the requested code. The change flow proves itself with the
        // current password and needs no code.
        QTest::addColumn<QString>("flow");
        QTest::newRow("registration") << QStringLiteral("register");
        QTest::newRow("password reset") << QStringLiteral("password_reset");
        QTest::newRow("password change") << QStringLiteral("change");
    }

    void passwordsOfNulCharactersAreRefused()
    {
        QFETCH(QString, flow);
        const QString email = newEmail(flow);
        TestAccount account;
        // Registration needs an address that has no account yet, so in that row the account stays
        // empty. Its empty password later tells the test that there is no old password to try.
        if (flow != QLatin1String("register")) {
            account = m_api.registerAccount(email);
            QVERIFY(!account.accessToken.isEmpty());
        }
        Reply refused;
        if (flow == QLatin1String("change")) {
            refused = m_api.post(QStringLiteral("/auth/password/change"),
                QJsonObject { { QStringLiteral("current_password"), account.password },
                    { QStringLiteral("new_password"), nulPassword },
                    { QStringLiteral("confirm_new_password"), nulPassword } },
                account.accessToken);
        } else {
            // Reset and registration send the same kind of body, so one request serves both, with
            // only the path and the names of the two password fields switched.
            const bool reset = flow == QLatin1String("password_reset");
            refused = m_api.post(
                reset ? QStringLiteral("/auth/password/reset") : QStringLiteral("/auth/register"),
                QJsonObject { { QStringLiteral("email"), email },
                    { QStringLiteral("code"), devCode(email, flow) },
                    { reset ? QStringLiteral("new_password") : QStringLiteral("password"),
                        nulPassword },
                    { reset ? QStringLiteral("confirm_new_password")
                            : QStringLiteral("confirm_password"),
                        nulPassword } });
        }
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.detail().toString(), QStringLiteral("invalid_password"));
        // The refusal must also have changed nothing: the NUL password opens no account, whether a
        // new one or an existing one, and where an account existed its old password still signs
        // in.
        QCOMPARE(m_api.login(email, nulPassword).status, 401);
        if (!account.password.isEmpty())
            QCOMPARE(m_api.login(email, account.password).status, 200);
    }

    // Every route that changes an account, a chat or a call refuses a token of
    // a session that was signed out.
    void writingRoutesRefuseASessionThatEnded()
    {
        const TestAccount account = m_api.registerAccount(newEmail(QStringLiteral("ended")));
        // Relies on a new account already having a chat. If the list were empty, first() would
        // give an undefined value and chatId an empty string, and the check of callId below is
        // there to stop the test.
        const QString chatId = m_api.get(QStringLiteral("/chats"), account.accessToken)
                                   .array()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString();
        // The call is started while the session is still valid, so that the signal route below is
        // given a real call and its refusal can't be put down to an unknown id.
        const QString callId
            = m_api
                  .post(QStringLiteral("/calls/chats/%1").arg(chatId),
                      QJsonObject { { QStringLiteral("kind"), QStringLiteral("audio") } },
                      account.accessToken)
                  .object()
                  .value(QStringLiteral("id"))
                  .toString();
        QVERIFY(!callId.isEmpty());
        QCOMPARE(
            m_api.post(QStringLiteral("/auth/logout"), QJsonObject(), account.accessToken).status,
            200);

        // One body carries the fields for all five /auth routes in the list. The current password
        // is the right one, so the refusal is not owed to a wrong password.
        const QJsonObject credentials { { QStringLiteral("current_password"), account.password },
            { QStringLiteral("code"), QStringLiteral("123456") },
            { QStringLiteral("new_email"), newEmail(QStringLiteral("moved")) },
            { QStringLiteral("new_password"), randomPassword() } };
        const QList<std::pair<QString, QJsonObject>> routes {
            { QStringLiteral("/chats"),
                { { QStringLiteral("title"), QStringLiteral("Late") },
                    { QStringLiteral("member_ids"), QJsonArray { account.id } } } },
            { QStringLiteral("/calls/%1/signal").arg(callId),
                { { QStringLiteral("signal_type"), QStringLiteral("ping") },
                    { QStringLiteral("payload"), QJsonObject() } } },
            { QStringLiteral("/auth/2fa/setup"), credentials },
            { QStringLiteral("/auth/2fa/enable"), credentials },
            { QStringLiteral("/auth/2fa/disable"), credentials },
            { QStringLiteral("/auth/email/change"), credentials },
            { QStringLiteral("/auth/password/change"), credentials },
            { QStringLiteral("/cloud/files"), {} },
        };
        // The exact detail matters as much as the status: not_authenticated shows that the session
        // was turned down, whatever else the body lacks, as with the empty one for /cloud/files.
        // The path is printed on a wrong status, since the loop would otherwise hide which route
        // let the token in.
        for (const auto &[path, body] : routes) {
            const Reply refused = m_api.post(path, body, account.accessToken);
            QVERIFY2(refused.status == 401, qPrintable(path));
            QCOMPARE(refused.detail().toString(), QStringLiteral("not_authenticated"));
        }
    }
};

QTEST_GUILESS_MAIN(RequestIntegrityTest)
#include "tst_request_integrity.moc"
