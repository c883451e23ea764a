// The server's own TOTP routine is linked in here, so the RFC 6238 vectors
// check the very code the server runs, and the sign-in tests compute their
// codes with it from the secret the test route hands out.
#include "areas/auth/totp.h"

#include "server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QTest>

namespace {

// The key is these 20 ASCII bytes as they stand, not Base32 text; base32MatchesRfc4648 checks
// their encoded form.
const QByteArray rfcSecret = QByteArrayLiteral("12345678901234567890");

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Another code of the same shape: each digit moved by five.
QString otherCode(const QString &code)
{
    // Five is never a multiple of ten, so the result differs from the input at every position
    // while staying the same length: 94287082 becomes 49732537. Only decimal digits may go in, as
    // each character is read as its distance from '0'.
    QString changed;
    for (const QChar digit : code)
        changed.append(QChar(u'0' + (digit.unicode() - u'0' + 5) % 10));
    return changed;
}

} // namespace

class SecondFactorTest : public QObject
{
    Q_OBJECT

private:
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@factor.test").arg(name).arg(++m_accounts);
    }

    // A new account with TOTP switched on; its secret in `secret`.
    TestAccount totpAccount(const QString &name, QByteArray *secret)
    {
        const TestAccount account = m_api.registerAccount(newEmail(name));
        // This route exists only on a server started with --test-mode, which initTestCase passes.
        const Reply enabled = m_api.post(QStringLiteral("/test/totp"),
            QJsonObject { { QStringLiteral("email"), account.email } });
        // QVERIFY and QCOMPARE leave the function with a plain return, which one that returns a
        // value can't do, so a failure is only logged here. Text that doesn't decode leaves the
        // secret empty, and the test itself has to notice.
        if (enabled.status != 200)
            qWarning("enabling TOTP answered %d", enabled.status);
        *secret = Totp::fromBase32(enabled.object().value(QStringLiteral("secret")).toString())
                      .value_or(QByteArray());
        return account;
    }

    // The server hands the e-mailed code back in its answer, so no mailbox is needed. A refused
    // request has no such field and gives an empty string.
    QString devCode(const QString &email, const QString &purpose)
    {
        return m_api.requestCode(email, purpose)
            .object()
            .value(QStringLiteral("dev_code"))
            .toString();
    }

    // Signs in the way the client does: one typed value under both names.
    Reply loginWithSecondFactor(const TestAccount &account, const QString &typed)
    {
        // The same helper serves for TOTP and e-mailed codes, since the server has to find out
        // which of the two the value is.
        return m_api.login(account.email, account.password,
            { { QStringLiteral("email_code"), typed }, { QStringLiteral("totp_code"), typed } });
    }

    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    // Counts addresses, not registered accounts: some tests use an address without registering it.
    int m_accounts = 0;

private slots:
    // QtTest runs this before the other slots and skips them all if a check in it fails. The base
    // URL is read only after the server has started.
    void initTestCase()
    {
        m_server
            = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
        QVERIFY(m_server->start());
        m_api.setBaseUrl(m_server->baseUrl());
    }

    // The RFC's eight-digit SHA-1 codes. The second and third times are two seconds apart but fall
    // in steps 37037036 and 37037037, so they pin the edge between 30-second steps. The last time
    // doesn't fit in 32 bits.
    void totpMatchesTheRfc6238Vectors_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        QTest::newRow("59") << qint64(59) << QStringLiteral("94287082");
        QTest::newRow("1111111109") << qint64(1111111109) << QStringLiteral("07081804");
        QTest::newRow("1111111111") << qint64(1111111111) << QStringLiteral("14050471");
        QTest::newRow("1234567890") << qint64(1234567890) << QStringLiteral("89005924");
        QTest::newRow("2000000000") << qint64(2000000000) << QStringLiteral("69279037");
        QTest::newRow("20000000000") << qint64(20000000000) << QStringLiteral("65353130");
    }

    void totpMatchesTheRfc6238Vectors()
    {
        QFETCH(qint64, time);
        QFETCH(QString, code);
        // Leading zeros count, which is why codes are compared as text: at 1111111109 the eight
        // digits are 07081804 and the six are 081804.
        QCOMPARE(Totp::codeAt(rfcSecret, time, 8), code);
        // Six digits are the same number cut to its last six digits.
        QCOMPARE(Totp::codeAt(rfcSecret, time), code.right(6));
    }

    void totpAcceptsOneStepOfDriftAndNothingElse()
    {
        // This is 41152263 times 30, the first second of a step, so the accepted steps are
        // 41152262 to 41152264.
        const qint64 moment = 1234567890;
        const qint64 step = Totp::stepAt(moment);
        // The result must name the step the code belongs to, not merely say that one matched.
        for (const qint64 drift : { -1, 0, 1 }) {
            const QString code = Totp::codeForStep(rfcSecret, step + drift);
            QCOMPARE(
                Totp::matchingStep(rfcSecret, code, moment), std::optional<qint64>(step + drift));
        }
        for (const qint64 drift : { -2, 2 })
            QVERIFY(
                !Totp::matchingStep(rfcSecret, Totp::codeForStep(rfcSecret, step + drift), moment));
        // Malformed input gives no match even when it contains the right digits: one digit short,
        // one too many, a letter among them, and nothing at all.
        const QString current = Totp::codeAt(rfcSecret, moment);
        for (const QString &typed :
            { current.left(5), current + QLatin1Char('0'), QStringLiteral("12a456"), QString() })
            QVERIFY2(!Totp::matchingStep(rfcSecret, typed, moment), qPrintable(typed));
    }

    void base32MatchesRfc4648()
    {
        // Six bytes are 48 bits, which take ten characters of five bits. The encoder leaves off
        // the padding that the RFC's own form carries; the decoder below takes it, along with
        // lower case and spaces.
        QCOMPARE(Totp::toBase32(QByteArrayLiteral("foobar")), QStringLiteral("MZXW6YTBOI"));
        QCOMPARE(Totp::toBase32(rfcSecret), QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
        QCOMPARE(
            Totp::fromBase32(QStringLiteral("mzxw 6ytb oi======")), QByteArrayLiteral("foobar"));
        // The digit 1 is not in the Base32 alphabet of A to Z and 2 to 7, so the whole text is
        // refused instead of the character being skipped.
        QVERIFY(!Totp::fromBase32(QStringLiteral("MZXW1")));
        const QByteArray secret = Totp::newSecret();
        QCOMPARE(secret.size(), 20);
        QCOMPARE(Totp::fromBase32(Totp::toBase32(secret)), secret);
    }

    void signInWithTotpNeedsASecondFactor()
    {
        QByteArray secret;
        const TestAccount account = totpAccount(QStringLiteral("totp"), &secret);
        // Stops here if the helper could not switch TOTP on; the codes below would mean nothing
        // with an empty secret.
        QCOMPARE(secret.size(), 20);
        QCOMPARE(m_api.get(QStringLiteral("/auth/me"), account.accessToken)
                     .object()
                     .value(QStringLiteral("two_factor_enabled")),
            QJsonValue(true));

        const Reply passwordOnly = m_api.login(account.email, account.password);
        QCOMPARE(passwordOnly.status, 401);
        // Here the detail is a bare string. It comes only after a correct password, and tells the
        // client to ask for a code.
        QCOMPARE(passwordOnly.detail(), QJsonValue(QStringLiteral("two_factor_required")));
        // One code serves the next three sign-ins on purpose: the attempt with the wrong password
        // must not use it up, the next one does, and the third must fail.
        const QString code = Totp::codeAt(secret, now());
        // A wrong password says nothing about the second factor, even with a valid code.
        const Reply wrongPassword = m_api.login(account.email, QStringLiteral("not the password"),
            { { QStringLiteral("totp_code"), code } });
        QCOMPARE(wrongPassword.status, 401);
        QCOMPARE(wrongPassword.detailCode(), QStringLiteral("invalid_credentials"));

        const Reply signedIn = loginWithSecondFactor(account, code);
        QCOMPARE(signedIn.status, 200);
        QVERIFY(!signedIn.object().value(QStringLiteral("access_token")).toString().isEmpty());
        // A code works once.
        const Reply replayed = loginWithSecondFactor(account, code);
        // The code may still be within its time, so it is its earlier use that gets it refused.
        // The answer is the same as for a wrong password.
        QCOMPARE(replayed.status, 401);
        QCOMPARE(replayed.detailCode(), QStringLiteral("invalid_credentials"));

        // An e-mailed code is accepted in place of a TOTP code even though the account has TOTP
        // on, and it too works once.
        const QString emailCode = devCode(account.email, QStringLiteral("login"));
        QCOMPARE(loginWithSecondFactor(account, emailCode).status, 200);
        QCOMPARE(loginWithSecondFactor(account, emailCode).status, 401);
    }

    void wrongSecondFactorsCountAsFailedSignIns()
    {
        QByteArray secret;
        const TestAccount account = totpAccount(QStringLiteral("wrong"), &secret);
        // A new account starts with no failures, so the third wrong code is exactly its third
        // failed sign-in.
        const QString wrong = otherCode(Totp::codeAt(secret, now()));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const Reply reply = m_api.login(
                account.email, account.password, { { QStringLiteral("totp_code"), wrong } });
            QCOMPARE(reply.status, 401);
            QCOMPARE(reply.detailCode(), QStringLiteral("invalid_credentials"));
            // The recommendation is false, false, then true. A missing field also reads as false,
            // so the first two answers may leave it out.
            QCOMPARE(reply.detail().toObject().value(QStringLiteral("reset_recommended")).toBool(),
                attempt == 3);
        }
        // Three failures recommend a reset but don't lock the account. The code is computed anew
        // because the step may have changed meanwhile.
        QCOMPARE(loginWithSecondFactor(account, Totp::codeAt(secret, now())).status, 200);
    }

    // Once the password is known, the codes are what is left to guess: every
    // route that checks one counts its wrong guesses with the failed sign-ins.
    void wrongTotpCodesLockLikeFailedSignIns_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("disable") << QStringLiteral("/auth/2fa/disable");
        QTest::newRow("e-mail change") << QStringLiteral("/auth/email/change");
        QTest::newRow("enable") << QStringLiteral("/auth/2fa/enable");
    }

    void wrongTotpCodesLockLikeFailedSignIns()
    {
        QFETCH(QString, route);
        QByteArray secret;
        TestAccount account;
        // Enabling needs an account whose TOTP is set up but not yet on, so its secret comes from
        // the setup route. "/auth/2fa/disable" doesn't end in "enable" and takes the other branch.
        if (route.endsWith(QLatin1String("enable"))) {
            account = m_api.registerAccount(newEmail(QStringLiteral("enrol")));
            const Reply setup = m_api.post(QStringLiteral("/auth/2fa/setup"),
                QJsonObject { { QStringLiteral("current_password"), account.password } },
                account.accessToken);
            QCOMPARE(setup.status, 200);
            secret = *Totp::fromBase32(setup.object().value(QStringLiteral("secret")).toString());
        } else {
            account = totpAccount(QStringLiteral("guess"), &secret);
        }
        // One body fits all three routes, with the code under both names they may read. The new
        // address differs on each call.
        const auto attempt = [&](const QString &code) {
            return m_api.post(route,
                QJsonObject { { QStringLiteral("code"), code },
                    { QStringLiteral("totp_code"), code },
                    { QStringLiteral("current_password"), account.password },
                    { QStringLiteral("new_email"), newEmail(QStringLiteral("moved")) } },
                account.accessToken);
        };
        const QString wrong = otherCode(Totp::codeAt(secret, now()));
        // All ten wrong guesses are still answered as wrong codes; the lock shows on the eleventh
        // request.
        for (int guess = 1; guess <= 10; ++guess) {
            const Reply reply = attempt(wrong);
            QCOMPARE(reply.status, 400);
            QCOMPARE(reply.detail().toString(), QStringLiteral("invalid_totp_code"));
        }
        const Reply locked = attempt(wrong);
        QCOMPARE(locked.status, 429);
        QCOMPARE(locked.detailCode(), QStringLiteral("password_attempts_locked"));
        const int wait
            = locked.detail().toObject().value(QStringLiteral("retry_after_seconds")).toInt();
        // More than a minute and at most 900 seconds, which sets this lock apart from the
        // per-endpoint limit with its wait of at most 60.
        QVERIFY2(wait > 60 && wait <= 15 * 60, qPrintable(QString::number(wait)));
        QCOMPARE(locked.headers.value("retry-after"), QByteArray::number(wait));
        // One lock: the right code and the sign-in wait it out as well.
        QCOMPARE(attempt(Totp::codeAt(secret, now())).status, 429);
        QCOMPARE(loginWithSecondFactor(account, Totp::codeAt(secret, now())).detailCode(),
            QStringLiteral("password_attempts_locked"));
    }

    void wrongEmailCodesLockTheAddress_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::newRow("registration") << QStringLiteral("register");
        QTest::newRow("sign-in second factor") << QStringLiteral("login");
    }

    void wrongEmailCodesLockTheAddress()
    {
        QFETCH(QString, flow);
        QByteArray secret;
        // Registration starts from an address with no account behind it, so the last two members
        // stay empty. The sign-in flow replaces this with a real account.
        TestAccount account { newEmail(QStringLiteral("locked")), randomPassword(), {}, {} };
        if (flow == QLatin1String("login"))
            account = totpAccount(QStringLiteral("locked"), &secret);
        const QString code = devCode(account.email, flow);
        QVERIFY(!code.isEmpty());
        // Signing in sends the guess as email_code alone, so that it counts against the e-mailed
        // code. The flow's name also served as the purpose when the code was requested.
        const auto attempt = [&](const QString &typed) {
            return flow == QLatin1String("login")
                ? m_api.login(
                    account.email, account.password, { { QStringLiteral("email_code"), typed } })
                : m_api.registerWithCode(account.email, typed, account.password);
        };
        for (int guess = 1; guess <= 4; ++guess) {
            const Reply reply = attempt(otherCode(code));
            QVERIFY2(reply.status == 400 || reply.status == 401,
                qPrintable(QString::number(reply.status)));
        }
        // Unlike the TOTP lock, which shows on the request after the tenth guess, this one is
        // answered to the fifth wrong guess itself.
        const Reply fifth = attempt(otherCode(code));
        QCOMPARE(fifth.status, 429);
        QCOMPARE(fifth.detailCode(), QStringLiteral("email_code_attempts_locked"));
        const int wait
            = fifth.detail().toObject().value(QStringLiteral("retry_after_seconds")).toInt();
        QVERIFY2(wait > 60 && wait <= 15 * 60, qPrintable(QString::number(wait)));
        QCOMPARE(fifth.headers.value("retry-after"), QByteArray::number(wait));

        // The right code and fresh codes are refused too while the lock holds.
        QCOMPARE(attempt(code).detailCode(), QStringLiteral("email_code_attempts_locked"));
        // Both purposes are refused whichever flow the guesses came from: the lock belongs to the
        // address.
        for (const QString &purpose : { QStringLiteral("register"), QStringLiteral("login") }) {
            const Reply fresh = m_api.requestCode(account.email, purpose);
            QCOMPARE(fresh.status, 429);
            QCOMPARE(fresh.detailCode(), QStringLiteral("email_code_attempts_locked"));
        }
        // Another address is not affected.
        QCOMPARE(m_api.requestCode(newEmail(QStringLiteral("free")), flow).status, 200);
    }

    void testRoutesAnswerOnlyInTestMode()
    {
        // A second server without --test-mode, reached through its own client so that m_api keeps
        // pointing at the shared one.
        DevServerProcess plain;
        QVERIFY(plain.start());
        ApiClient api;
        api.setBaseUrl(plain.baseUrl());
        const TestAccount account = api.registerAccount(newEmail(QStringLiteral("plain")));
        QVERIFY(!account.accessToken.isEmpty());
        // Bodies and paths pair up by index. They name an account that exists, so a 404 can't be
        // put down to an unknown address.
        const QJsonObject bodies[] = {
            { { QStringLiteral("email"), account.email } },
            { { QStringLiteral("title"), QStringLiteral("x") },
                { QStringLiteral("member_emails"), QJsonArray { account.email } } },
        };
        const QString paths[] = { QStringLiteral("/test/totp"), QStringLiteral("/test/chats") };
        for (int i = 0; i < 2; ++i) {
            const Reply reply = api.post(paths[i], bodies[i]);
            QCOMPARE(reply.status, 404);
            QCOMPARE(reply.detail().toString(), QStringLiteral("not_found"));
        }
        // Signing in with the password alone also shows that the refused /test/totp call left TOTP
        // off.
        QCOMPARE(api.login(account.email, account.password).status, 200);
    }

    void accountEndpointsAreRateLimitedPerEndpoint()
    {
        DevServerProcess limited({ QStringLiteral("--account-rate-limit"), QStringLiteral("3") });
        QVERIFY(limited.start());
        ApiClient api;
        api.setBaseUrl(limited.baseUrl());
        const QString email = newEmail(QStringLiteral("rate"));
        // The address is never registered, so the three allowed requests fail as sign-ins with
        // 401; the fourth is turned away before that with 429.
        for (int request = 1; request <= 3; ++request)
            QCOMPARE(api.login(email, QStringLiteral("wrong password")).status, 401);
        const Reply refused = api.login(email, QStringLiteral("wrong password"));
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.detailCode(), QStringLiteral("rate_limited"));
        const int wait
            = refused.detail().toObject().value(QStringLiteral("retry_after_seconds")).toInt();
        // A wait of 0 would invite the client to retry at once, so at least one second is
        // required.
        QVERIFY2(wait >= 1 && wait <= 60, qPrintable(QString::number(wait)));
        QCOMPARE(refused.headers.value("retry-after"), QByteArray::number(wait));
        // Each endpoint has its own count.
        QCOMPARE(api.requestCode(email, QStringLiteral("register")).status, 200);
    }
};

// Runs on QCoreApplication, without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(SecondFactorTest)
#include "tst_second_factor.moc"
