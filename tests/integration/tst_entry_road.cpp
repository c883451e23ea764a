// The entry road's rules against a real velunt-devserver: registration with the
// e-mail code, profile setup with a taken and then a free username, recovery
// with a new password that then signs in.
#include "app/velunt_state.h"
#include "features/account/auth_flow_form.h"
#include "features/account/password_reset_form.h"
#include "features/account/profile_setup_form.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include "areas/auth/totp.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The prefix is ten characters long, so "Dev code: 123456" gives "123456". Any other message, an
// error included, gives an empty string, which the callers can test for.
QString devCodeOf(const QString &message)
{
    return message.startsWith(QLatin1String("Dev code: ")) ? message.mid(10) : QString();
}

} // namespace

// The forms are driven without a screen, through their task methods, and judged by their messages
// and by the route the state ends on. All tests share one server, so those that register use
// different addresses, while each builds a client state of its own.
class EntryRoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registerChooseUsernameAndRecover();
    void formsRefuseBadInputWithoutSending();
    void serverDownKeepsTheScreenWithConnectionFailed();
    void signInWithTotpRevealsTheSecondFactor();

private:
    // The username test relies on this server already holding the name "demo".
    DevServerProcess m_server { { QStringLiteral("--seed-demo"), QStringLiteral("--test-mode") },
        QStringLiteral("demo-password-1") };
};

void EntryRoadTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void EntryRoadTest::registerChooseUsernameAndRecover()
{
    auto state = freshState(m_server.baseUrl());
    QCOMPARE(state->route(), QStringLiteral("auth"));

    AuthFlowForm auth;
    auth.setAccount(state->account());
    // At one count per tick, the thirty counts take about 600 ms, well within the five seconds
    // QTRY_COMPARE waits by default.
    auth.cooldown()->setTickInterval(20);
    const QString email = QStringLiteral("newcomer@example.com");
    runTask(auth.sendCodeTask(email));
    const QString code = devCodeOf(auth.message());
    QVERIFY2(!code.isEmpty(), qPrintable(auth.message()));
    QVERIFY(auth.cooldown()->running());
    // Read directly after the task ends, before a tick can lower the number.
    QCOMPARE(auth.codeButtonCaption(), QStringLiteral("30s"));
    auth.sendCode(email); // inert while counting down
    QTRY_COMPARE(auth.codeButtonCaption(), QStringLiteral("Resend"));

    // A wrong code must not use up the right one: the next attempt registers with the code that
    // was sent before this failure.
    runTask(auth.submitTask(email, QStringLiteral("secret-pass-1"), QStringLiteral("secret-pass-1"),
        QStringLiteral(" 000000 "), QString()));
    QCOMPARE(auth.message(), QStringLiteral("The email code is invalid or expired."));
    runTask(auth.submitTask(
        email, QStringLiteral("secret-pass-1"), QStringLiteral("secret-pass-1"), code, QString()));
    // Registration signs the user in, but without a username the road stops at profile setup
    // instead of the shell.
    QCOMPARE(state->route(), QStringLiteral("profileSetup"));
    QVERIFY(!state->account()->authBusy());

    ProfileSetupForm setup;
    setup.setAccount(state->account());
    // Spaces, the leading "@" and capitals make no difference: this has to collide with "demo".
    runTask(setup.saveTask(QStringLiteral("  @DEMO "), QString(), QString()));
    QCOMPARE(setup.message(), QStringLiteral("This username is already taken."));
    QCOMPARE(state->route(), QStringLiteral("profileSetup"));
    // The display name loses its outer spaces too, as the profile name below shows.
    runTask(setup.saveTask(QStringLiteral("newcomer"), QStringLiteral(" New "), QString()));
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QCOMPARE(state->session()->profileName(), QStringLiteral("New"));

    // Recovery works signed in or out; the new password then signs in.
    PasswordResetForm recovery;
    recovery.setAccount(state->account());
    // This form reports through signals, so the spies must be connected before the first task. The
    // code is then read from the latest notice.
    QSignalSpy notices(&recovery, &PasswordResetForm::notice);
    QSignalSpy closed(&recovery, &PasswordResetForm::succeeded);
    runTask(recovery.sendCodeTask(email));
    const QString resetCode = devCodeOf(notices.last().first().toString());
    QVERIFY(!resetCode.isEmpty());
    QCOMPARE(recovery.codeButtonCaption(), QStringLiteral("30s"));
    // The two passwords differ only in a missing last character. The refusal leaves the code
    // usable for the attempt that follows.
    runTask(recovery.resetTask(
        email, resetCode, QStringLiteral("new-pass-22"), QStringLiteral("new-pass-2")));
    QCOMPARE(notices.last().first().toString(), QStringLiteral("Passwords do not match."));
    runTask(recovery.resetTask(
        email, resetCode, QStringLiteral("new-pass-22"), QStringLiteral("new-pass-22")));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(state->account()->authMessage(), QStringLiteral("Password changed"));

    // The first state is still signed in, so the new password is tried from a client that has no
    // session.
    auto fresh = freshState(m_server.baseUrl());
    AuthFlowForm login;
    login.setAccount(fresh->account());
    login.setMode(QStringLiteral("login"));
    // The old password is tried first, to show that recovery replaced it and did not just add
    // another.
    runTask(
        login.submitTask(email, QStringLiteral("secret-pass-1"), QString(), QString(), QString()));
    QCOMPARE(login.message(), QStringLiteral("Invalid email or password."));
    runTask(
        login.submitTask(email, QStringLiteral("new-pass-22"), QString(), QString(), QString()));
    // The username was chosen before the recovery, so this sign-in skips profile setup.
    QCOMPARE(fresh->route(), QStringLiteral("shell"));
}

void EntryRoadTest::formsRefuseBadInputWithoutSending()
{
    auto state = freshState(m_server.baseUrl());
    AuthFlowForm auth;
    auth.setAccount(state->account());
    runTask(auth.submitTask(
        QStringLiteral("   "), QStringLiteral("x"), QStringLiteral("x"), QString(), QString()));
    QCOMPARE(auth.message(), QStringLiteral("Enter email and password."));
    // The code is empty here as well, yet the mismatch is what gets reported, so the passwords are
    // compared before a missing code matters.
    runTask(auth.submitTask(QStringLiteral("a@b.c"), QStringLiteral("one"), QStringLiteral("two"),
        QString(), QString()));
    QCOMPARE(auth.message(), QStringLiteral("Passwords do not match."));
    runTask(auth.sendCodeTask(QStringLiteral("  ")));
    QCOMPARE(auth.message(), QStringLiteral("Enter email first."));
    // A refused request must not start the countdown, or the user would have to wait without a
    // code on the way.
    QVERIFY(!auth.cooldown()->running());
    auth.setMode(QStringLiteral("login"));
    // Changing the mode clears the message left by the previous one.
    QVERIFY(auth.message().isEmpty());
    QVERIFY(!auth.showCodeRow());

    ProfileSetupForm setup;
    setup.setAccount(state->account());
    runTask(setup.saveTask(QStringLiteral("   "), QString(), QString()));
    QCOMPARE(setup.message(), QStringLiteral("Username is required."));

    PasswordResetForm recovery;
    recovery.setAccount(state->account());
    QSignalSpy notices(&recovery, &PasswordResetForm::notice);
    // A code of one space counts as empty.
    runTask(recovery.resetTask(
        QStringLiteral("a@b.c"), QStringLiteral(" "), QStringLiteral("p"), QStringLiteral("p")));
    QCOMPARE(notices.last().first().toString(),
        QStringLiteral("Fill email, code and both password fields."));
    QVERIFY(!state->session()->signedIn());
}

void EntryRoadTest::serverDownKeepsTheScreenWithConnectionFailed()
{
    // The port is a free one with nothing listening on it, so connecting fails instead of reaching
    // the shared server.
    auto state = freshState(QStringLiteral("http://127.0.0.1:%1/api").arg(freeLoopbackPort()));
    AuthFlowForm auth;
    auth.setAccount(state->account());
    runTask(auth.sendCodeTask(QStringLiteral("a@b.c")));
    QVERIFY2(auth.message().startsWith(QStringLiteral("Connection failed: ")),
        qPrintable(auth.message()));
    // A failed send leaves the button usable, so the user can try again at once.
    QVERIFY(!auth.cooldown()->running());
    runTask(auth.submitTask(QStringLiteral("a@b.c"), QStringLiteral("p"), QStringLiteral("p"),
        QStringLiteral("1"), QString()));
    QVERIFY(auth.message().startsWith(QStringLiteral("Connection failed: ")));
    // The busy mark has to be cleared on failure too, or the form would stay blocked.
    QVERIFY(!state->account()->authBusy());
    QCOMPARE(state->route(), QStringLiteral("auth"));
}

void EntryRoadTest::signInWithTotpRevealsTheSecondFactor()
{
    const QString email = QStringLiteral("totp@example.com");
    const QString password = QStringLiteral("totp-pass-1");
    auto registering = freshState(m_server.baseUrl());
    AuthFlowForm signUp;
    signUp.setAccount(registering->account());
    runTask(signUp.sendCodeTask(email));
    // The code is taken from the message while the arguments are built, before the submission can
    // replace that text.
    runTask(signUp.submitTask(email, password, password, devCodeOf(signUp.message()), QString()));
    QCOMPARE(registering->route(), QStringLiteral("profileSetup"));

    // The second factor is switched on through the server's test route.
    QNetworkAccessManager http;
    QNetworkRequest request(QUrl(m_server.baseUrl() + QStringLiteral("/test/totp")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(http.post(
        request, QJsonDocument(QJsonObject { { QStringLiteral("email"), email } }).toJson()));
    QVERIFY(waitUntil([&] { return reply->isFinished(); }));
    const auto secret = Totp::fromBase32(QJsonDocument::fromJson(reply->readAll())
                                             .object()
                                             .value(QStringLiteral("secret"))
                                             .toString());
    // The secret is dereferenced further down, so a failed answer or an undecodable value has to
    // stop the test here.
    QVERIFY(secret);

    auto fresh = freshState(m_server.baseUrl());
    AuthFlowForm login;
    login.setAccount(fresh->account());
    login.setMode(QStringLiteral("login"));
    QVERIFY(!login.showCodeRow());
    // The password is right, but the server wants a second factor. The form then opens the code
    // row, which was hidden until now, and stays on the sign-in screen.
    runTask(login.submitTask(email, password, QString(), QString(), QString()));
    QCOMPARE(login.message(),
        QStringLiteral("Two-factor confirmation is required. Send an email code or enter TOTP."));
    QVERIFY(login.twoFactorRequired());
    QVERIFY(login.showCodeRow());
    QCOMPARE(fresh->route(), QStringLiteral("auth"));

    // A wrong second factor gets the same text as a wrong password, so the message does not tell
    // which of them failed.
    runTask(login.submitTask(email, password, QString(), QString(), QStringLiteral("000000")));
    QCOMPARE(login.message(), QStringLiteral("Invalid email or password."));
    // The code depends on the current time and soon expires, so it is computed right before it is
    // sent. The spaces around it must be ignored.
    const QString code = Totp::codeAt(*secret, QDateTime::currentSecsSinceEpoch());
    runTask(login.submitTask(
        email, password, QString(), QString(), QStringLiteral(" ") + code + QStringLiteral(" ")));
    // This account never chose a username, so a complete sign-in leads to profile setup and not to
    // the shell.
    QCOMPARE(fresh->route(), QStringLiteral("profileSetup"));
}

QTEST_GUILESS_MAIN(EntryRoadTest)
#include "tst_entry_road.moc"
