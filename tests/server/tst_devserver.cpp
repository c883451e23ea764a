/*
 * Starts a real server process and checks its answers over loopback HTTP and WebSocket: accounts,
 * tokens, profile, content lists, malformed input and restarts. Most slots talk to one shared
 * server through one client, using small request helpers that return the reply, or a part of it,
 * for the slot to judge. Slots run in the order they are declared, and state carries over: the
 * shared profile account keeps its changes, and the demo forum and library are checked after two
 * restarts. Slots that need an untouched account register a new one. The last slot starts a second
 * server, because it ends it.
 */
#include "server/server_client.h"
#include "services/token_pair.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <memory>

namespace {

// The registration test compares the whole object with the one a new account gets, so a setting
// added, removed or given another default on the server must be changed here as well.
QJsonObject defaultPrivacySettings()
{
    return { { QStringLiteral("last_seen_mode"), QStringLiteral("everyone") },
        { QStringLiteral("last_seen_allow_user_ids"), QJsonArray() },
        { QStringLiteral("last_seen_deny_user_ids"), QJsonArray() },
        { QStringLiteral("message_mode"), QStringLiteral("everyone") },
        { QStringLiteral("message_allow_user_ids"), QJsonArray() },
        { QStringLiteral("message_deny_user_ids"), QJsonArray() },
        { QStringLiteral("allow_service_messages"), true } };
}

// A different code of the same shape.
QString otherCode(const QString &code)
{
    QString changed = code;
    // Changing one digit is enough: "123456" becomes "223456", and "923456" becomes "123456". The
    // code must not be empty, which the caller checks first.
    changed[0] = code[0] == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    return changed;
}

} // namespace

// Helpers stand in the plain private section, because Qt Test would run them as tests if they were
// slots. They can't fail a test on their own: they warn and return what came, and the calling slot
// has to check it.
class DevServerTest : public QObject
{
    Q_OBJECT

private:
    // The counter makes each address new even when the name repeats, as it does for the rows of
    // registrationRefusals. A reused address would run into the code cooldown or be taken already.
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@test.local").arg(name).arg(++m_accounts);
    }

    // The server hands the code out in its answer, so no mail has to be read. A refused request
    // gives an empty string and a warning; callers that depend on the code check that it isn't
    // empty.
    QString requestCode(const QString &email, const QString &purpose)
    {
        const Reply reply = m_api.post(QStringLiteral("/auth/email-code"),
            { { QStringLiteral("email"), email }, { QStringLiteral("purpose"), purpose } });
        if (reply.status != 200)
            qWarning("code request answered %d", reply.status);
        return reply.object().value(QStringLiteral("dev_code")).toString();
    }

    // Sends the values exactly as given and returns the whole reply, so the same helper serves
    // successful registrations and refusals. The language is fixed to "en", which the registration
    // test later expects in the profile.
    Reply registerWith(
        const QString &email, const QString &code, const QString &password, const QString &confirm)
    {
        return m_api.post(QStringLiteral("/auth/register"),
            { { QStringLiteral("email"), email }, { QStringLiteral("code"), code },
                { QStringLiteral("password"), password },
                { QStringLiteral("confirm_password"), confirm },
                { QStringLiteral("language"), QStringLiteral("en") } });
    }

    // The full way to a new account: ask for a code, then register with it. A failure is only a
    // warning here and shows up later, as a token that is empty or refused.
    TokenPair registerAccount(const QString &email, const QString &password)
    {
        const Reply reply = registerWith(
            email, requestCode(email, QStringLiteral("register")), password, password);
        if (reply.status != 200)
            qWarning("registration answered %d", reply.status);
        return TokenPair::fromJson(reply.object());
    }

    Reply login(const QString &email, const QString &password)
    {
        return m_api.post(QStringLiteral("/auth/login"),
            { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } });
    }

    // A successful call spends the token: the pair it came from stops working and the reply
    // carries the new one.
    Reply refresh(const QString &refreshToken)
    {
        return m_api.post(QStringLiteral("/auth/refresh"),
            QJsonObject { { QStringLiteral("refresh_token"), refreshToken } });
    }

    // The status is dropped. When the token is refused, the expected fields are simply missing
    // from the result, so the callers' comparisons fail.
    QJsonObject me(const QString &accessToken)
    {
        return m_api.get(QStringLiteral("/auth/me"), accessToken).object();
    }

    // Starts the server and waits for its start line; prints what it wrote when
    // that does not come.
    bool startServer()
    {
        // The line break at the end makes the port exact. Without it, a wait for port 4000 would
        // also accept a line that names port 40001.
        const QString startLine
            = QStringLiteral("velunt-devserver listening on http://127.0.0.1:%1\n")
                  .arg(m_server->port());
        QString output;
        // The text is gathered over the polls, so a start line that arrives in two pieces is still
        // found, and a failed start can print everything read so far.
        const bool started = m_server->start() && waitUntil([&] {
            output += m_server->output();
            return output.contains(startLine);
        });
        if (!started)
            qWarning("server output: %s", qPrintable(output + m_server->output()));
        return started;
    }

    // Created in initTestCase rather than here, because it takes m_demoPassword, which is declared
    // below and so has no value yet at this point. Restarts stop and start this same object, and
    // m_api keeps the address it was given once, so the port has to stay the same across them.
    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    // Random for each run and given to the server as the password of the demo account. The
    // password reset test changes it on the server but not here, as the next start has to bring
    // this one back.
    QString m_demoPassword = randomPassword();
    // Shared by the username, content, WebSocket and forum tests. It must own no files and no
    // books, since one of them expects both lists to be empty.
    TokenPair m_profileUser;
    int m_accounts = 0;

private slots:
    void initTestCase()
    {
        // The arguments are kept for the later restarts, so each start of this server seeds the
        // demo data with the same password.
        m_server = std::make_unique<DevServerProcess>(
            QStringList { QStringLiteral("--seed-demo") }, m_demoPassword);
        QVERIFY(startServer());
        m_api.setBaseUrl(m_server->baseUrl());
        m_profileUser = registerAccount(newEmail(QStringLiteral("profile")), randomPassword());
        // registerAccount only warns, so this check is what stops the run when the shared account
        // could not be made.
        QVERIFY(!m_profileUser.accessToken.isEmpty());
    }

    void registrationOpensASessionForTheNewAccount()
    {
        // Blanks and capitals are sent in both requests. The code has to match although the
        // address is typed untidily, and the account is stored under the trimmed, lower-case form,
        // which the last login uses.
        const QString typedEmail = QStringLiteral("  New.Person@Test.Local ");
        const Reply code = m_api.post(QStringLiteral("/auth/email-code"),
            { { QStringLiteral("email"), typedEmail },
                { QStringLiteral("purpose"), QStringLiteral("register") } });
        QCOMPARE(code.status, 200);
        const QString devCode = code.object().value(QStringLiteral("dev_code")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(devCode).hasMatch(),
            qPrintable(devCode));
        // The first request for an address: the full wait of 30 seconds, and four attempts left.
        QCOMPARE(code.object().value(QStringLiteral("retry_after_seconds")).toInt(), 30);
        QCOMPARE(code.object().value(QStringLiteral("attempts_left_before_lockout")).toInt(), 4);

        const QString password = randomPassword();
        const Reply registered = registerWith(typedEmail, devCode, password, password);
        QCOMPARE(registered.status, 200);
        const TokenPair pair = TokenPair::fromJson(registered.object());
        QCOMPARE(pair.accessToken.size(), 43);
        QVERIFY(pair.accessToken != pair.refreshToken);

        const QJsonObject user = me(pair.accessToken);
        QVERIFY(!user.value(QStringLiteral("id")).toString().isEmpty());
        QCOMPARE(user.value(QStringLiteral("email")).toString(),
            QStringLiteral("new.person@test.local"));
        // isNull() is true for a JSON null but not for a missing field, so the answer must name
        // the username even before one is chosen.
        QVERIFY(user.value(QStringLiteral("username")).isNull());
        QVERIFY(user.value(QStringLiteral("username_display")).isNull());
        QCOMPARE(user.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
        // The default of -1 tells a real zero from a missing field, which toInt() alone would also
        // read as 0. The storage check below does the same.
        QCOMPARE(user.value(QStringLiteral("admin_level")).toInt(-1), 0);
        QCOMPARE(
            user.value(QStringLiteral("subscription_tier")).toString(), QStringLiteral("free"));
        QCOMPARE(user.value(QStringLiteral("two_factor_enabled")), QJsonValue(false));
        QCOMPARE(
            user.value(QStringLiteral("privacy_settings")).toObject(), defaultPrivacySettings());
        QCOMPARE(user.value(QStringLiteral("storage_used_bytes")).toInt(-1), 0);
        QVERIFY(user.value(QStringLiteral("avatar_path")).isNull());

        // The tokens came from the registration itself; this shows that the password was stored
        // too, and under the tidied address.
        QCOMPARE(login(QStringLiteral("new.person@test.local"), password).status, 200);
    }

    void emailCodeRequestRefusals_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("detail");
        const QString email = QStringLiteral("someone@test.local");
        QTest::newRow("unknown purpose") << QJsonObject { { QStringLiteral("email"), email },
            { QStringLiteral("purpose"), QStringLiteral("spam") } }
                                         << QStringLiteral("invalid_purpose");
        // A missing purpose gets the same refusal as one the server doesn't know.
        QTest::newRow("no purpose") << QJsonObject { { QStringLiteral("email"), email } }
                                    << QStringLiteral("invalid_purpose");
        // Blanks are trimmed before the check, so three of them count as no address at all.
        QTest::newRow("blank e-mail")
            << QJsonObject { { QStringLiteral("email"), QStringLiteral("   ") },
                   { QStringLiteral("purpose"), QStringLiteral("login") } }
            << QStringLiteral("invalid_email");
        // A number is refused rather than turned into the text "12".
        QTest::newRow("e-mail not a text") << QJsonObject { { QStringLiteral("email"), 12 },
            { QStringLiteral("purpose"), QStringLiteral("login") } }
                                           << QStringLiteral("invalid_email");
    }

    void emailCodeRequestRefusals()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, detail);
        const Reply reply = m_api.post(QStringLiteral("/auth/email-code"), body);
        // Each row here is well-formed JSON with an unusable value, hence one status for all of
        // them; the rows differ only in the detail.
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.detail().toString(), detail);
    }

    void secondCodeWithinTheCooldownIsRefused()
    {
        const QString email = newEmail(QStringLiteral("cooldown"));
        QVERIFY(!requestCode(email, QStringLiteral("login")).isEmpty());
        const Reply again = m_api.post(QStringLiteral("/auth/email-code"),
            { { QStringLiteral("email"), email },
                { QStringLiteral("purpose"), QStringLiteral("login") } });
        QCOMPARE(again.status, 429);
        // This refusal carries an object, with a code and a number, where many others carry a
        // plain string in the same place.
        const QJsonObject detail = again.detail().toObject();
        QCOMPARE(
            detail.value(QStringLiteral("code")).toString(), QStringLiteral("cooldown_active"));
        const int wait = detail.value(QStringLiteral("retry_after_seconds")).toInt();
        // The wait counts down from 30, so a slow run may see 29 or less. The lower bound also
        // catches a missing field, which reads as 0.
        QVERIFY2(wait >= 1 && wait <= 30, qPrintable(QString::number(wait)));
        // The header and the body must name the same number of seconds.
        QCOMPARE(again.headers.value("retry-after"), QByteArray::number(wait));
        // Another purpose of the same address has its own cooldown.
        QVERIFY(!requestCode(email, QStringLiteral("password_reset")).isEmpty());
    }

    // The flags describe how the attempt is set up, the last two columns what it must answer. Each
    // row has one thing wrong, so the refusal can have only that reason.
    void registrationRefusals_data()
    {
        QTest::addColumn<bool>("demoEmail");
        QTest::addColumn<QString>("codePurpose");
        QTest::addColumn<bool>("wrongCode");
        QTest::addColumn<bool>("codeAlreadyUsed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const QString good = QStringLiteral("correct horse");
        const QString reg = QStringLiteral("register");
        QTest::newRow("passwords differ")
            << false << reg << false << false << good << QStringLiteral("correct house") << 400
            << QStringLiteral("password_mismatch");
        // Both fields hold the same short text, so the answer can't come from the comparison of
        // the two.
        QTest::newRow("password too short")
            << false << reg << false << false << QStringLiteral("short") << QStringLiteral("short")
            << 422 << QStringLiteral("password_too_short");
        QTest::newRow("wrong code") << false << reg << true << false << good << good << 400
                                    << QStringLiteral("invalid_code");
        // The code is real and unused but was issued for a login. Codes are bound to their
        // purpose, not just to the address.
        QTest::newRow("code of another purpose")
            << false << QStringLiteral("login") << false << false << good << good << 400
            << QStringLiteral("invalid_code");
        QTest::newRow("code already used") << false << reg << false << true << good << good << 400
                                           << QStringLiteral("invalid_code");
        // Asking for a register code for a taken address still succeeds, as the test below
        // requires a code. The conflict is reported only at registration, when the code is right.
        QTest::newRow("e-mail taken") << true << reg << false << false << good << good << 409
                                      << QStringLiteral("email_taken");
    }

    void registrationRefusals()
    {
        QFETCH(bool, demoEmail);
        QFETCH(QString, codePurpose);
        QFETCH(bool, wrongCode);
        QFETCH(bool, codeAlreadyUsed);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, status);
        QFETCH(QString, detail);
        // A new address for each row, because a second code for the same one within 30 seconds
        // would be refused. Only the row for the taken address uses the demo account.
        const QString email
            = demoEmail ? QStringLiteral("demo@velunt.local") : newEmail(QStringLiteral("refused"));
        QString code = requestCode(email, codePurpose);
        QVERIFY(!code.isEmpty());
        if (wrongCode)
            code = otherCode(code);
        // The first registration spends the code and also takes the address. The second must still
        // answer invalid_code and not email_taken, which shows that the code is checked before the
        // address.
        if (codeAlreadyUsed)
            QCOMPARE(registerWith(email, code, password, confirm).status, 200);
        const Reply reply = registerWith(email, code, password, confirm);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.detail().toString(), detail);
    }

    void loginRefusesWrongPasswordsAndRecommendsAReset()
    {
        const QString email = newEmail(QStringLiteral("login"));
        const QString password = randomPassword();
        registerAccount(email, password);
        // Failures are counted per run: attempts 1 and 2 are plain refusals, the third adds the
        // advice to reset. A missing flag reads as false, so the first two may leave it out.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const Reply reply = login(email, QStringLiteral("wrong password"));
            QCOMPARE(reply.status, 401);
            const QJsonObject detail = reply.detail().toObject();
            QCOMPARE(detail.value(QStringLiteral("code")).toString(),
                QStringLiteral("invalid_credentials"));
            QCOMPARE(detail.value(QStringLiteral("reset_recommended")).toBool(), attempt == 3);
        }
        // The address is matched without regard to case, at login as at registration.
        QCOMPARE(login(email.toUpper(), password).status, 200);
        // A success ends the run of failures.
        const Reply afterSuccess = login(email, QStringLiteral("wrong again"));
        // This is the fourth wrong password overall but the first since the success, so the field
        // must be absent, not just false.
        QVERIFY(!afterSuccess.detail().toObject().contains(QStringLiteral("reset_recommended")));

        // An address without an account gets the same status and code as a wrong password.
        const Reply unknown = login(QStringLiteral("nobody@test.local"), password);
        QCOMPARE(unknown.status, 401);
        QCOMPARE(unknown.detail().toObject().value(QStringLiteral("code")).toString(),
            QStringLiteral("invalid_credentials"));
    }

    void refreshRotatesThePairAndRetiresTheOldOne()
    {
        const TokenPair first
            = registerAccount(newEmail(QStringLiteral("refresh")), randomPassword());
        const Reply rotated = refresh(first.refreshToken);
        QCOMPARE(rotated.status, 200);
        const TokenPair second = TokenPair::fromJson(rotated.object());
        QVERIFY(second.accessToken != first.accessToken);
        QVERIFY(second.refreshToken != first.refreshToken);
        // Has to come before the old token is used again below, because that also ends the new
        // pair.
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), second.accessToken).status, 200);

        // The refresh token works once. Using it a second time is refused, and it has a further
        // effect that the last checks look at.
        const Reply reused = refresh(first.refreshToken);
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.detail().toString(), QStringLiteral("invalid_refresh_token"));
        const Reply oldAccess = m_api.get(QStringLiteral("/auth/me"), first.accessToken);
        QCOMPARE(oldAccess.status, 401);
        QCOMPARE(oldAccess.detail().toString(), QStringLiteral("not_authenticated"));

        // The spent token came back: whoever holds the newer pair loses it too.
        QCOMPARE(refresh(second.refreshToken).status, 401);
        // A token that never existed is refused with the same status as one that was spent.
        QCOMPARE(refresh(QStringLiteral("made-up")).status, 401);
    }

    void protectedEndpointsNeedAValidToken_data()
    {
        QTest::addColumn<QString>("path");
        // The complete header value, so a row can also send a wrong scheme or a scheme without a
        // token.
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("me without header") << QStringLiteral("/auth/me") << QByteArray();
        QTest::newRow("me with unknown token")
            << QStringLiteral("/auth/me") << QByteArray("Bearer not-a-real-token");
        // The scheme is right but nothing follows it; an empty token must not match anything.
        QTest::newRow("me with empty bearer")
            << QStringLiteral("/auth/me") << QByteArray("Bearer ");
        QTest::newRow("me with basic scheme")
            << QStringLiteral("/auth/me") << QByteArray("Basic ZGVtbzpkZW1v");
        QTest::newRow("files without header") << QStringLiteral("/cloud/files") << QByteArray();
        // A query in the address must not get around the check, and the refusal comes before any
        // search.
        QTest::newRow("topics with unknown token")
            << QStringLiteral("/forum/topics?q=x") << QByteArray("Bearer abc");
    }

    void protectedEndpointsNeedAValidToken()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        // Uses send() because the header must go out as the row has it, where get() takes a token.
        // An empty value stands for no header.
        const Reply reply = m_api.send("GET", path, {}, authorization);
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.detail().toString(), QStringLiteral("not_authenticated"));
    }

    // The rows run in this order on one account, and the accepted names stay stored, so a row can
    // build on the one before it. The accepted lengths are 3 to 32 characters, tested on both
    // sides of each limit.
    void usernameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // the stored username, or the refusal
        QTest::newRow("trimmed, one @ dropped")
            << QStringLiteral("  @Fresh_Name.1 ") << 200 << QStringLiteral("Fresh_Name.1");
        // The row above has stored this name in other capitals. Names are unique without regard to
        // case, but the account's own name doesn't count as taken, and the new spelling is kept.
        QTest::newRow("own name in another case")
            << QStringLiteral("fresh_name.1") << 200 << QStringLiteral("fresh_name.1");
        QTest::newRow("three characters") << QStringLiteral("abc") << 200 << QStringLiteral("abc");
        QTest::newRow("thirty-two characters")
            << QString(32, QLatin1Char('z')) << 200 << QString(32, QLatin1Char('z'));
        // The seeded demo account holds this name. The leading @ is dropped and the case ignored
        // before the comparison.
        QTest::newRow("taken in another case")
            << QStringLiteral("@DEMO") << 409 << QStringLiteral("username_taken");
        // Reserved names are also matched without regard to case, and they answer 403 rather than
        // the 409 of a taken name.
        QTest::newRow("reserved") << QStringLiteral("DorMaven") << 403
                                  << QStringLiteral("root_username_reserved");
        QTest::newRow("two characters")
            << QStringLiteral("ab") << 422 << QStringLiteral("invalid_username");
        QTest::newRow("thirty-three characters")
            << QString(33, QLatin1Char('z')) << 422 << QStringLiteral("invalid_username");
        QTest::newRow("blank inside")
            << QStringLiteral("two words") << 422 << QStringLiteral("invalid_username");
        // Only one @ is dropped. The second one stays in the name and isn't an allowed character.
        QTest::newRow("two @") << QStringLiteral("@@name") << 422
                               << QStringLiteral("invalid_username");
        // Nine characters, so the length is fine; the letters are what is refused.
        QTest::newRow("other script")
            << QStringLiteral("имя_юзера") << 422 << QStringLiteral("invalid_username");
        QTest::newRow("only blanks")
            << QStringLiteral("   ") << 422 << QStringLiteral("invalid_username");
    }

    void usernameRules()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, expected);
        // Read again for each row, since the accepted rows before it have changed the profile.
        const QJsonObject before = me(m_profileUser.accessToken);
        const Reply reply = m_api.patch(QStringLiteral("/profile"),
            { { QStringLiteral("username"), typed },
                { QStringLiteral("first_name"), QStringLiteral("Changed") } },
            m_profileUser.accessToken);
        QCOMPARE(reply.status, status);
        if (status == 200) {
            QCOMPARE(reply.object().value(QStringLiteral("username")).toString(), expected);
            // The display form is the stored name with an @ in front: "abc" gives "@abc".
            QCOMPARE(reply.object().value(QStringLiteral("username_display")).toString(),
                QLatin1Char('@') + expected);
            // The reply alone could repeat what was sent. Reading the profile again shows that the
            // name was stored.
            QCOMPARE(me(m_profileUser.accessToken).value(QStringLiteral("username")).toString(),
                expected);
        } else {
            QCOMPARE(reply.detail().toString(), expected);
            // A refused change leaves the whole profile as it was.
            QCOMPARE(me(m_profileUser.accessToken), before);
        }
    }

    void profileUpdatesNamesAndLanguage()
    {
        const TokenPair pair = registerAccount(newEmail(QStringLiteral("names")), randomPassword());
        const Reply named = m_api.patch(QStringLiteral("/profile"),
            { { QStringLiteral("username"), QStringLiteral("named_one") },
                { QStringLiteral("first_name"), QStringLiteral("  Anna ") },
                { QStringLiteral("last_name"), QStringLiteral("Ivanova") },
                { QStringLiteral("language"), QStringLiteral("ru") } },
            pair.accessToken);
        QCOMPARE(named.status, 200);
        // Only the last name is sent. An empty text clears it to null, while the fields left out
        // must keep the values of the first change, as the checks below show.
        const Reply cleared = m_api.patch(QStringLiteral("/profile"),
            { { QStringLiteral("last_name"), QStringLiteral("") } }, pair.accessToken);
        QCOMPARE(cleared.status, 200);
        const QJsonObject user = me(pair.accessToken);
        QCOMPARE(user.value(QStringLiteral("username")).toString(), QStringLiteral("named_one"));
        // The blanks around the name were trimmed before it was stored.
        QCOMPARE(user.value(QStringLiteral("first_name")).toString(), QStringLiteral("Anna"));
        QVERIFY(user.value(QStringLiteral("last_name")).isNull());
        QCOMPARE(user.value(QStringLiteral("language")).toString(), QStringLiteral("ru"));

        // Two letters are the right shape but not enough: the language has to be one the server
        // accepts.
        const Reply badLanguage = m_api.patch(QStringLiteral("/profile"),
            { { QStringLiteral("language"), QStringLiteral("xx") } }, pair.accessToken);
        QCOMPARE(badLanguage.status, 422);
        QCOMPARE(badLanguage.detail().toString(), QStringLiteral("invalid_language"));
    }

    void contentListsStartEmptyWithSeededCategories()
    {
        const QString token = m_profileUser.accessToken;
        // The profile account has uploaded nothing and owns no book. The seeded forum isn't empty,
        // so its path asks for a category that has no topics.
        for (const QString &path : { QStringLiteral("/cloud/files"), QStringLiteral("/books"),
                 QStringLiteral("/forum/topics?category=general&q=two+words") }) {
            const Reply reply = m_api.get(path, token);
            QCOMPARE(reply.status, 200);
            // Both halves are needed: toArray() of an object gives an empty array, so an error
            // answer would otherwise pass as an empty list.
            QVERIFY2(reply.json.isArray() && reply.json.toArray().isEmpty(), qPrintable(path));
        }
        // The exchange holds only the demo account's cards.
        const Reply feed = m_api.get(QStringLiteral("/exchange"), token);
        QCOMPARE(feed.status, 200);
        QStringList titles;
        for (const QJsonValue &card : feed.json.toArray())
            titles.append(card.toObject().value(QStringLiteral("title")).toString());
        // Sorted because this test is about which cards there are; their order is left to the
        // content list tests.
        titles.sort();
        QCOMPARE(titles,
            (QStringList { QStringLiteral("Dawn gradient"), QStringLiteral("Soft chime"),
                QStringLiteral("Three Fables of Aesop") }));
        const Reply categories = m_api.get(QStringLiteral("/forum/categories"), token);
        QCOMPARE(categories.status, 200);
        // Compared as a whole, so the title must come in both languages and the count must be
        // exactly 0. The seeded topics therefore belong to other categories.
        const QJsonObject general { { QStringLiteral("id"), QStringLiteral("general") },
            { QStringLiteral("title"),
                QJsonObject { { QStringLiteral("en"), QStringLiteral("General") },
                    { QStringLiteral("ru"), QStringLiteral("Общее") } } },
            { QStringLiteral("topic_count"), 0 } };
        QVERIFY(categories.json.toArray().contains(general));
    }

    void webSocketAnswersPingWithPong()
    {
        const QString userId = me(m_profileUser.accessToken).value(QStringLiteral("id")).toString();
        // The channel key is part of the path, so it is percent-encoded: the colon after "user"
        // goes out as %3A.
        QNetworkRequest request(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/events/").arg(m_server->port())
                + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("user:") + userId))));
        request.setRawHeader("authorization", bearer(m_profileUser.accessToken));
        request.setRawHeader("X-Velunt-Device-Id", "test-device");
        QWebSocket socket;
        QStringList received;
        // Connected before the socket is opened, so that no early message can be missed.
        connect(&socket, &QWebSocket::textMessageReceived, this,
            [&received](const QString &message) { received.append(message); });
        socket.open(request);
        // open() returns at once. The messages below can be sent only after the handshake is
        // complete.
        QVERIFY(waitUntil([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }));

        // Text that isn't JSON must be passed over, without an answer and without closing the
        // channel. An answer to it would arrive ahead of the pong and fail the comparison below.
        socket.sendTextMessage(QStringLiteral("not json at all"));
        socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
        QVERIFY(waitUntil([&received] { return !received.isEmpty(); }));
        // A second ping after the first answer shows that the channel goes on working, rather than
        // answering once.
        socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
        QVERIFY(waitUntil([&received] { return received.size() == 2; }));
        for (const QString &message : received)
            QCOMPARE(QJsonDocument::fromJson(message.toUtf8()).object(),
                QJsonObject({ { QStringLiteral("type"), QStringLiteral("pong") } }));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // Each row breaks one condition of opening a channel, and each has its own status: who is
    // asking, whose channel it is, what kind of key it is, and whether an upgrade was asked for at
    // all.
    void webSocketUpgradeRefusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        // {self} becomes the id of the profile account in the test, as the id isn't known while
        // the rows are written. The channel is the caller's own, so only the missing token is
        // wrong.
        QTest::newRow("no token") << QStringLiteral("user:{self}") << false << true << 401
                                  << QStringLiteral("not_authenticated");
        QTest::newRow("another user's channel") << QStringLiteral("user:someone-else") << true
                                                << true << 403 << QStringLiteral("forbidden");
        QTest::newRow("unknown kind of key")
            << QStringLiteral("room:1") << true << true << 404 << QStringLiteral("unknown_channel");
        // The test creates no chat 42, yet the answer is about the missing upgrade and not about
        // the chat.
        QTest::newRow("no upgrade") << QStringLiteral("chat:42") << true << false << 426
                                    << QStringLiteral("websocket_upgrade_required");
    }

    void webSocketUpgradeRefusals()
    {
        QFETCH(QString, key);
        QFETCH(bool, withToken);
        QFETCH(bool, upgrade);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QString userId = me(m_profileUser.accessToken).value(QStringLiteral("id")).toString();
        key.replace(QStringLiteral("{self}"), userId);
        const QByteArray path = "/ws/events/" + QUrl::toPercentEncoding(key);
        // A plain request instead of a QWebSocket, because the status and the JSON body of the
        // refusal have to be read.
        const RawAnswer answer = rawGet(m_server->port(), path,
            withToken ? bearer(m_profileUser.accessToken) : QByteArray(), upgrade);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body.value(QStringLiteral("detail")).toString(), detail);
        // After a refused upgrade the server has to close the connection. For the ordinary
        // request, which asked for no upgrade, nothing is required.
        if (upgrade)
            QVERIFY(answer.closedByServer);
    }

    // The rows go from text that can't be parsed, through JSON of the wrong kind, to fields of the
    // wrong type. The first is a 400, the next ones a 422.
    void malformedRequestsAreRefusedAndTheServerStaysUp_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("broken JSON")
            << QByteArray("{\"email\": ") << 400 << QStringLiteral("invalid_json");
        QTest::newRow("array body")
            << QByteArray("[1, 2]") << 422 << QStringLiteral("json_object_required");
        // No body counts as an object without fields, so the complaint is about the e-mail and not
        // about the JSON.
        QTest::newRow("empty body") << QByteArray() << 422 << QStringLiteral("invalid_email");
        QTest::newRow("number as e-mail") << QByteArray("{\"email\": 5, \"password\": \"x\"}")
                                          << 422 << QStringLiteral("invalid_email");
        // The address is acceptable here, which lets the check get as far as the password. A null
        // is refused like any value that isn't a text.
        QTest::newRow("null password") << QByteArray("{\"email\": \"a@b.c\", \"password\": null}")
                                       << 422 << QStringLiteral("invalid_password");
        // The text alone is 2,097,152 bytes, and the JSON around it adds 13 more. The size is what
        // gets refused, not the address inside.
        QTest::newRow("two mebibytes")
            << QByteArray("{\"email\": \"" + QByteArray(2 * 1024 * 1024, 'a') + "\"}") << 413
            << QStringLiteral("request_too_large");
    }

    void malformedRequestsAreRefusedAndTheServerStaysUp()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const Reply reply = m_api.send("POST", QStringLiteral("/auth/login"), body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.detail().toString(), detail);

        // Two ordinary requests after each bad one show that the server still answers.
        const Reply unknown = m_api.send("GET", QStringLiteral("/no/such/path"));
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.detail().toString(), QStringLiteral("not_found"));
        // The path exists but takes no GET, so the answer is 405, unlike the 404 of an unknown
        // path.
        const Reply wrongMethod = m_api.send("GET", QStringLiteral("/auth/login"));
        QCOMPARE(wrongMethod.status, 405);
        QCOMPARE(wrongMethod.detail().toString(), QStringLiteral("method_not_allowed"));
    }

    void passwordResetChangesThePasswordAndTheDemoSeedRestoresIt()
    {
        const QString demo = QStringLiteral("demo@velunt.local");
        QCOMPARE(login(demo, m_demoPassword).status, 200);
        const QString newPassword = randomPassword();
        // One code serves both attempts below. Asking for a second one would meet the cooldown.
        const QString code = requestCode(demo, QStringLiteral("password_reset"));
        // Passwords that differ are refused without spending the code; otherwise the correct
        // attempt after it would fail.
        const Reply mismatch = m_api.post(QStringLiteral("/auth/password/reset"),
            { { QStringLiteral("email"), demo }, { QStringLiteral("code"), code },
                { QStringLiteral("new_password"), newPassword },
                { QStringLiteral("confirm_new_password"), m_demoPassword } });
        QCOMPARE(mismatch.detail().toString(), QStringLiteral("password_mismatch"));
        const Reply reset = m_api.post(QStringLiteral("/auth/password/reset"),
            { { QStringLiteral("email"), demo }, { QStringLiteral("code"), code },
                { QStringLiteral("new_password"), newPassword },
                { QStringLiteral("confirm_new_password"), newPassword } });
        QCOMPARE(reset.status, 200);
        // The old password has to stop working, not just the new one start.
        QCOMPARE(login(demo, m_demoPassword).status, 401);
        QCOMPARE(login(demo, newPassword).status, 200);

        // Each start with the demo option sets the demo account's password again. The library test
        // below signs in with m_demoPassword, so the reset must not outlast this test.
        m_server->stop();
        QVERIFY(startServer());
        QCOMPARE(login(demo, m_demoPassword).status, 200);
        QCOMPARE(login(demo, newPassword).status, 401);
    }

    void restartKeepsAccountsAndTokens()
    {
        const QString email = newEmail(QStringLiteral("restart"));
        const QString password = randomPassword();
        const TokenPair pair = registerAccount(email, password);
        // The change is checked here, so that a lost username after the restart can only come from
        // the restart.
        QCOMPARE(m_api
                     .patch(QStringLiteral("/profile"),
                         { { QStringLiteral("username"), QStringLiteral("survivor") } },
                         pair.accessToken)
                     .status,
            200);

        m_server->stop();
        QVERIFY(startServer());

        // The access token was issued before the restart. It is tried before the refresh below,
        // which would retire it.
        const QJsonObject user = me(pair.accessToken);
        QCOMPARE(user.value(QStringLiteral("email")).toString(), email);
        QCOMPARE(user.value(QStringLiteral("username")).toString(), QStringLiteral("survivor"));
        QCOMPARE(refresh(pair.refreshToken).status, 200);
        QCOMPARE(login(email, password).status, 200);
    }

    // After the restarts above: the demo forum was seeded on the first start
    // only, and everyone reads it.
    void theDemoForumIsSeededOnceWithReplies()
    {
        const QString token = m_profileUser.accessToken;
        const Reply topics = m_api.get(QStringLiteral("/forum/topics"), token);
        QCOMPARE(topics.status, 200);
        // The shared server has been started three times by now; seeding on each start would have
        // left more than six. The check also makes first() below valid, as the list can't be
        // empty.
        QCOMPARE(topics.array().size(), 6);
        // Pinned topics come first, so the welcome topic leads the list.
        const QJsonObject welcome = topics.array().first().toObject();
        QCOMPARE(welcome.value(QStringLiteral("title")).toString(),
            QStringLiteral("Welcome to the Velunt forum"));
        QVERIFY(welcome.value(QStringLiteral("pinned")).toBool());
        qint64 replies = 0;
        for (const QJsonValue &topic : topics.array()) {
            QCOMPARE(topic.toObject().value(QStringLiteral("moderation_status")).toString(),
                QStringLiteral("ready"));
            // Summed over the topics, because the total is the thing to check here: seven replies,
            // not a multiple of it after the restarts.
            replies += topic.toObject().value(QStringLiteral("post_count")).toInteger();
        }
        QCOMPARE(replies, 7);
        const Reply posts = m_api.get(QStringLiteral("/forum/topics/%1/posts")
                                          .arg(welcome.value(QStringLiteral("id")).toString()),
            token);
        // Two replies can be read under the welcome topic, by an account that wrote neither of
        // them.
        QCOMPARE(posts.array().size(), 2);
        QCOMPARE(
            m_api.get(QStringLiteral("/forum/topics?q=public+domain"), token).array().size(), 2);
    }

    // After the restarts above: the demo library was seeded once, real files
    // in the demo account's cloud read under their own titles, one part read.
    void theDemoLibraryIsSeededOnceWithABookInProgress()
    {
        // Works because the restart in the password reset test has brought this password back.
        const QString token = login(QStringLiteral("demo@velunt.local"), m_demoPassword)
                                  .object()
                                  .value(QStringLiteral("access_token"))
                                  .toString();
        const QJsonArray books = m_api.get(QStringLiteral("/books"), token).array();
        QStringList shelf;
        QList<qint64> progress;
        for (const QJsonValue &value : books) {
            const QJsonObject book = value.toObject();
            // Title, author and language go into one text, so a single list comparison checks all
            // three for each book and ties them together.
            shelf.append(book.value(QStringLiteral("title")).toString() + QStringLiteral(" / ")
                + book.value(QStringLiteral("author")).toString() + QStringLiteral(" / ")
                + book.value(QStringLiteral("language")).toString());
            progress.append(book.value(QStringLiteral("progress_percent")).toInteger());
            // asset_id names a file in the same account's cloud. Downloading it shows that the
            // book has a real file behind it and isn't just an entry in the list.
            const Reply file = m_api.send("GET",
                QStringLiteral("/cloud/files/%1/download")
                    .arg(book.value(QStringLiteral("asset_id")).toString()),
                {}, bearer(token));
            QCOMPARE(file.status, 200);
        }
        // Sorted, as the order of the shelf isn't the subject here. Latin titles sort before the
        // Cyrillic one.
        shelf.sort();
        QCOMPARE(shelf,
            (QStringList { QStringLiteral("Alice's Adventures in Wonderland / Lewis Carroll / en"),
                QStringLiteral("The Raven / Edgar Allan Poe / und"),
                QStringLiteral("Пиковая дама / Александр Пушкин / ru") }));
        // Sorted apart from the titles, so this says that exactly one book is at 40 percent and
        // the other two are unread, whichever one it is.
        std::sort(progress.begin(), progress.end());
        QCOMPARE(progress, (QList<qint64> { 0, 0, 40 }));
    }

    // A stop asked for while clients are connected ends the process normally:
    // event channels, one of which was just sent events, and the HTTP
    // connection the requests came on, kept open for the next one.
    void stopsCleanlyWithClientsConnected()
    {
        // A server of its own, because the test ends it. It runs in test mode, and the chat below
        // is made through a route under /test.
        DevServerProcess server({ QStringLiteral("--test-mode") });
        QVERIFY(server.start());
        ApiClient api;
        api.setBaseUrl(server.baseUrl());
        const TestAccount alice = api.registerAccount(newEmail(QStringLiteral("stop")));
        const TestAccount bob = api.registerAccount(newEmail(QStringLiteral("stop")));
        // Members are given by e-mail address rather than id, and the id of the new chat comes
        // back as a text that goes into the paths and the channel key below.
        const QString chatId
            = api.post(QStringLiteral("/test/chats"),
                     QJsonObject { { QStringLiteral("title"), QStringLiteral("Stop") },
                         { QStringLiteral("member_emails"),
                             QJsonArray { alice.email, bob.email } } })
                  .object()
                  .value(QStringLiteral("id"))
                  .toString();
        QVERIFY(!chatId.isEmpty());
        // Declared after the server, so they are destroyed before it, and they stay in scope to
        // the end of the test. That keeps their connections open when the stop is asked for.
        EventListener aliceUser, bobUser, bobChat;
        QVERIFY(
            aliceUser.open(server.port(), QStringLiteral("user:") + alice.id, alice.accessToken));
        QVERIFY(bobUser.open(server.port(), QStringLiteral("user:") + bob.id, bob.accessToken));
        QVERIFY(bobChat.open(server.port(), QStringLiteral("chat:") + chatId, bob.accessToken));
        QCOMPARE(api.post(QStringLiteral("/chats/%1/messages").arg(chatId),
                        QJsonObject { { QStringLiteral("plain_text"), QStringLiteral("bye") } },
                        alice.accessToken)
                     .status,
            200);
        // The events must have reached the chat channel before the stop; otherwise the test would
        // end a server whose channels had never been used.
        QVERIFY(bobChat.settle());
        QVERIFY(!bobChat.events().isEmpty());

        // Nothing is closed before this call, neither the three channels nor the client. Closing
        // them first would take away the situation under test.
        QCOMPARE(server.terminate(), 0);
    }
};

// Runs without a GUI application, but still with the event loop that the network requests and
// sockets need.
QTEST_GUILESS_MAIN(DevServerTest)
#include "tst_devserver.moc"
