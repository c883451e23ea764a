// The account's security and privacy against a real velunt-devserver: two
// devices of one user, revokes, two-factor set-up, credential changes, the
// privacy lists, and signing out then in as someone else.
#include "app/velunt_state.h"
#include "services/errors.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include "areas/auth/totp.h"

#include <QDateTime>
#include <QtTest>

namespace {

// Has to equal the password registerThroughClient gives a new account: that helper is passed none,
// and the tests then sign in with this one.
const QString password = QStringLiteral("correct horse battery");

// An answer that carries no devCode comes back as an empty string, so the trouble shows at the
// sign-in that uses the code.
QString devCode(VeluntState &state, const QString &email, const QString &purpose)
{
    return runTask(state.account()->requestEmailCode(email, purpose)).devCode.value_or(QString());
}

// Another device of an existing account, signed in with the password alone.
std::unique_ptr<VeluntState> signInElsewhere(
    const QString &baseUrl, const QString &email, const QString &secret = password)
{
    auto state = freshState(baseUrl);
    // A refused sign-in leaves runTask as an exception, so the caller gets no state at all;
    // emailChangeLetsTheNewAddressSignIn relies on that for the old address.
    runTask(state->account()->loginWithEmail(email, QString(), secret, QString()));
    return state;
}

// Gives null when no row is marked current. The pointer leads into the store's session list and is
// not owned, so read it before anything reloads that list.
const VeluntDeviceSession *currentSession(const SecurityStore &security)
{
    for (const VeluntDeviceSession &session : security.deviceSessions()) {
        if (session.current)
            return &session;
    }
    return nullptr;
}

} // namespace

// All tests share one server process and nothing removes their accounts, so names have to be
// unique across the whole run. The tests simulate devices by holding several VeluntState objects
// at once, each signed in on its own, and check what one of them sees after another has acted.
class AccountSecurityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aSecondDeviceSeesBothSessionsAndRevokesTheFirst();
    void twoFactorTurnsOnWithACodeFromTheSecret();
    void passwordChangeSignsOutTheOtherDevices();
    void emailChangeLetsTheNewAddressSignIn();
    void privacyListsAddByHandleRemoveAndRollBack();
    void signingOutForgetsTheUserBeforeTheNextOne();

private:
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@account.test").arg(name).arg(++m_accounts);
    }
    QString newUsername(const QString &name)
    {
        return QStringLiteral("%1_%2").arg(name).arg(m_accounts);
    }

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    int m_accounts = 0;
};

void AccountSecurityTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so the server's own output is printed
    // as the reason.
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void AccountSecurityTest::aSecondDeviceSeesBothSessionsAndRevokesTheFirst()
{
    auto first = freshState(m_server.baseUrl());
    const QString email = newEmail(QStringLiteral("devices"));
    // The address was made in an earlier statement, so the username gets the same number.
    QVERIFY(registerThroughClient(*first, email, newUsername(QStringLiteral("devices"))));
    // The sign-in loaded the security center silently.
    QCOMPARE(first->security()->securityActiveSessions(), 1);
    QCOMPARE(first->security()->deviceSessions().size(), 1);

    // The account already has a session, which is why this one is flagged new_device below. The
    // first state is not refreshed and still holds what it loaded at registration.
    auto second = signInElsewhere(m_server.baseUrl(), email);
    SecurityStore &security = *second->security();
    QCOMPARE(security.securityActiveSessions(), 2);
    QCOMPARE(security.deviceSessions().size(), 2);
    const VeluntDeviceSession *own = currentSession(security);
    QVERIFY(own);
    QCOMPARE(own->userAgent, VeluntApi::userAgent());
    QCOMPARE(own->riskReasons, QStringList { QStringLiteral("new_device") });
    // The list was just checked to hold two rows and one of them is current, so the row left over
    // is the first device.
    QString firstId;
    for (const VeluntDeviceSession &session : security.deviceSessions()) {
        if (!session.current)
            firstId = session.id;
    }
    QVERIFY(!firstId.isEmpty());
    QVERIFY(security.securityEvents().size() >= 2);
    QCOMPARE(security.securityEvents().first().eventType, QStringLiteral("new_device"));

    runTask(security.revokeDeviceSession(firstId));
    QCOMPARE(security.securityNotice(), QStringLiteral("Device session revoked"));
    QVERIFY(!security.securityBusy());
    QCOMPARE(security.securityActiveSessions(), 1);
    // A revoked session stays in the list with its flag set, while the active count has already
    // dropped to 1. The list size therefore can't stand in for that count.
    bool revokedShown = false;
    for (const VeluntDeviceSession &session : security.deviceSessions())
        revokedShown = revokedShown || (session.id == firstId && session.revoked);
    QVERIFY(revokedShown);

    // The first device's next request is refused: nothing of it is applied.
    runTask(first->security()->refreshSecurity());
    QVERIFY2(first->security()->securityNotice().startsWith(
                 QStringLiteral("Security status unavailable: ")),
        qPrintable(first->security()->securityNotice()));
    // The same number the second device now shows, but for another reason: it is the count from
    // registration, left as it was by the failed refresh.
    QCOMPARE(first->security()->securityActiveSessions(), 1);

    // Acknowledging an event marks it and refreshes.
    const QString eventId = security.securityEvents().first().id;
    // The id was copied beforehand because the refresh may replace the list. The check then reads
    // first() again, so it needs the acknowledged event to stay in front.
    runTask(security.acknowledgeSecurityEvent(eventId));
    QVERIFY(security.securityEvents().first().acknowledged);
}

void AccountSecurityTest::twoFactorTurnsOnWithACodeFromTheSecret()
{
    auto state = freshState(m_server.baseUrl());
    const QString email = newEmail(QStringLiteral("totp"));
    QVERIFY(registerThroughClient(*state, email, newUsername(QStringLiteral("totp"))));
    SecurityStore &security = *state->security();

    // A refused password must leave no pending set-up behind, or a secret would be on show without
    // proof of ownership.
    runTask(security.beginTwoFactorSetup(QStringLiteral("wrong password")));
    QVERIFY2(security.securityNotice().startsWith(QStringLiteral("2FA setup failed: ")),
        qPrintable(security.securityNotice()));
    QVERIFY(!security.totpSetup());

    runTask(security.beginTwoFactorSetup(password));
    QCOMPARE(security.securityNotice(),
        QStringLiteral("Scan the TOTP URI or copy the secret, then enter code"));
    QVERIFY(security.totpSetup());
    // Copied because the pending set-up is gone once 2FA is enabled.
    const QString secretText = security.totpSetup()->secret;
    QVERIFY(security.totpSetup()->uri.startsWith(QStringLiteral("otpauth://totp/Velunt:")));
    QVERIFY(security.totpSetup()->uri.contains(QStringLiteral("secret=") + secretText));
    const QByteArray secret = Totp::fromBase32(secretText).value_or(QByteArray());
    // Text that can't be decoded became an empty array and fails here too. Twenty bytes are 160
    // bits, or 32 Base32 characters.
    QCOMPARE(secret.size(), 20);

    // A wrong code keeps the pending set-up for another try.
    const QString code = Totp::codeAt(secret, QDateTime::currentSecsSinceEpoch());
    QString wrong = code;
    // Moving the first digit by five, modulo ten, can't give the same digit back: 7 becomes 2 and
    // 3 becomes 8. The result keeps the length and stays numeric, so it is refused for its value
    // and not its form.
    wrong[0] = QChar(u'0' + (code[0].unicode() - u'0' + 5) % 10);
    runTask(security.enableTwoFactor(wrong));
    QVERIFY(security.securityNotice().startsWith(QStringLiteral("2FA enable failed: ")));
    QVERIFY(security.totpSetup());
    QVERIFY(!security.twoFactorEnabled());

    // The blanks show that the code is trimmed. It was computed before the wrong attempt, so slow
    // steps in between could let it expire.
    runTask(security.enableTwoFactor(QStringLiteral("  ") + code + QStringLiteral(" ")));
    QCOMPARE(security.securityNotice(), QStringLiteral("2FA enabled"));
    QVERIFY(security.twoFactorEnabled());
    QVERIFY(!security.totpSetup());

    // From now on the password alone does not sign in.
    auto other = freshState(m_server.baseUrl());
    // The flag is checked after the try block, so a sign-in that succeeds fails the test just as a
    // refusal for another reason does.
    bool refused = false;
    try {
        runTask(other->account()->loginWithEmail(email, QString(), password, QString()));
    } catch (const VeluntApiException &error) {
        refused = errorText(error).contains(QStringLiteral("two_factor_required"));
    }
    QVERIFY(refused);
    const QString loginCode = devCode(*other, email, QStringLiteral("login"));
    // The one emailed code fills both code arguments. Together with the password it is enough
    // here, though no code from the TOTP secret is given.
    runTask(other->account()->loginWithEmail(email, loginCode, password, loginCode));
    QVERIFY(other->session()->signedIn());

    // Turning it off needs a valid current code as well as the password.
    runTask(security.disableTwoFactor(wrong, password));
    // The password was right, so the refusal comes from the code alone.
    QVERIFY(security.securityNotice().startsWith(QStringLiteral("2FA disable failed: ")));
    QVERIFY(security.twoFactorEnabled());
}

void AccountSecurityTest::passwordChangeSignsOutTheOtherDevices()
{
    auto first = freshState(m_server.baseUrl());
    const QString email = newEmail(QStringLiteral("password"));
    QVERIFY(registerThroughClient(*first, email, newUsername(QStringLiteral("password"))));
    // The newer device makes the change, so the older one is the one to be signed out.
    auto second = signInElsewhere(m_server.baseUrl(), email);
    SecurityStore &security = *second->security();

    // The service, not the client, compares the new password with its confirmation.
    runTask(security.changeAccountPassword(
        password, QStringLiteral("new secret one"), QStringLiteral("new secret two")));
    QVERIFY2(security.securityNotice().startsWith(QStringLiteral("Password change failed: ")),
        qPrintable(security.securityNotice()));
    // The service's own error name has to survive into the notice, which shows that the request
    // was sent.
    QVERIFY(security.securityNotice().contains(QStringLiteral("password_mismatch")));

    const QString newPassword = QStringLiteral("  new secret one  ");
    runTask(security.changeAccountPassword(password, newPassword, newPassword));
    QCOMPARE(security.securityNotice(),
        QStringLiteral("Password changed. Other devices were signed out"));
    // The device that made the change keeps its session; the one counted here is its own.
    QCOMPARE(security.securityActiveSessions(), 1);

    runTask(first->security()->refreshSecurity());
    QVERIFY(first->security()->securityNotice().startsWith(
        QStringLiteral("Security status unavailable: ")));
    // The password is taken as typed, blanks around it included.
    auto third = signInElsewhere(m_server.baseUrl(), email, newPassword);
    QVERIFY(third->session()->signedIn());
}

void AccountSecurityTest::emailChangeLetsTheNewAddressSignIn()
{
    auto state = freshState(m_server.baseUrl());
    const QString email = newEmail(QStringLiteral("mail"));
    QVERIFY(registerThroughClient(*state, email, newUsername(QStringLiteral("mail"))));
    SecurityStore &security = *state->security();
    const QString changed = newEmail(QStringLiteral("moved"));

    const EmailCodeResult sent = runTask(security.requestEmailChangeCode(changed));
    // QVERIFY returns from the test on failure, so the dereferences of devCode below are reached
    // only when it holds a value.
    QVERIFY(sent.devCode);
    QCOMPARE(security.securityNotice(), QStringLiteral("Dev email change code: ") + *sent.devCode);

    // Code and address are sent with blanks around them, and the comparison with changed below
    // shows the address was trimmed. The last argument is nothing but blanks, which is accepted on
    // this account without 2FA.
    runTask(security.changeAccountEmail(QStringLiteral(" ") + *sent.devCode + QStringLiteral(" "),
        password, QStringLiteral(" ") + changed + QStringLiteral(" "), QStringLiteral("   ")));
    QCOMPARE(security.securityNotice(), QStringLiteral("Email changed"));
    // The signed-in user's record follows the change without a new sign-in.
    QCOMPARE(state->session()->user()->email, changed);

    auto elsewhere = signInElsewhere(m_server.baseUrl(), changed);
    QVERIFY(elsewhere->session()->signedIn());
    bool oldRefused = false;
    try {
        signInElsewhere(m_server.baseUrl(), email);
    } catch (const VeluntApiException &) {
        oldRefused = true;
    }
    QVERIFY(oldRefused);
}

void AccountSecurityTest::privacyListsAddByHandleRemoveAndRollBack()
{
    auto alice = freshState(m_server.baseUrl());
    // Taken before newEmail, so it carries the previous account's number. The prefix still keeps
    // it unique.
    const QString aliceName = newUsername(QStringLiteral("Alice"));
    QVERIFY(registerThroughClient(*alice, newEmail(QStringLiteral("alice")), aliceName));
    auto bob = freshState(m_server.baseUrl());
    // C++ leaves the order of these two arguments open, so bob's username may have the number of
    // his address or the one before it.
    QVERIFY(registerThroughClient(
        *bob, newEmail(QStringLiteral("bob")), newUsername(QStringLiteral("bob"))));
    SecurityStore &privacy = *bob->security();
    const QString aliceId = alice->session()->user()->id;

    // With a name such as Alice_5 this sends " @@ALICE_5": the blank, both signs and the case must
    // all be ignored. The notice shows the name as registered, not as typed.
    runTask(privacy.addPrivacyUserToList(
        QStringLiteral("messageDeny"), QStringLiteral(" @@") + aliceName.toUpper()));
    QCOMPARE(privacy.privacyNotice(), aliceName + QStringLiteral(" added"));
    QCOMPARE(bob->account()->privacySettings().messageDenyUserIds, QStringList { aliceId });
    // Saved on the server, and copied into the user record.
    QCOMPARE(bob->session()->user()->privacySettings.messageDenyUserIds, QStringList { aliceId });

    runTask(privacy.addPrivacyUserToList(
        QStringLiteral("messageDeny"), QStringLiteral("@nobody_here_at_all")));
    QCOMPARE(privacy.privacyNotice(),
        QStringLiteral("Privacy list update failed: Bad state: User not found"));
    QCOMPARE(bob->account()->privacySettings().messageDenyUserIds, QStringList { aliceId });

    // Removal takes the user id, where adding took a handle.
    runTask(privacy.removePrivacyUserFromList(QStringLiteral("messageDeny"), aliceId));
    QVERIFY(bob->account()->privacySettings().messageDenyUserIds.isEmpty());
    QCOMPARE(privacy.privacyNotice(), QStringLiteral("Privacy settings saved"));

    // A save the service refuses is taken back.
    VeluntPrivacySettings::Changes nobody;
    nobody.messageMode = QStringLiteral("nobody");
    QVERIFY(runTask(privacy.updatePrivacy(bob->account()->privacySettings().copyWith(nobody))));
    // A copy taken after the accepted save, so the roll-back has to restore messageMode "nobody"
    // and not the defaults.
    const VeluntPrivacySettings saved = bob->account()->privacySettings();
    VeluntPrivacySettings::Changes unknown;
    unknown.lastSeenMode = QStringLiteral("sometimes");
    // The result tells a refused save from an accepted one. The other settings are sent unchanged,
    // so lastSeenMode is what gets it refused.
    QVERIFY(!runTask(privacy.updatePrivacy(saved.copyWith(unknown))));
    QVERIFY2(privacy.privacyNotice().startsWith(QStringLiteral("Privacy update failed: ")),
        qPrintable(privacy.privacyNotice()));
    QCOMPARE(bob->account()->privacySettings(), saved);
    QVERIFY(!privacy.privacyBusy());
}

void AccountSecurityTest::signingOutForgetsTheUserBeforeTheNextOne()
{
    // Built by hand instead of with freshState, because the test keeps its own pointer to the
    // secure store to read its entries after sign-out.
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = m_server.baseUrl();
    auto store = std::make_shared<MemorySecureStore>();
    platform->secureStore = store;
    VeluntState state(platform);
    watchListModels(state);
    // Restoring a session runs on after the constructor, so registration waits until it has
    // finished.
    QVERIFY(waitUntil([&] { return !state.restoringSession(); }));
    state.account()->setOnboardingDone(true);
    const QString firstEmail = newEmail(QStringLiteral("leaver"));
    QVERIFY(registerThroughClient(state, firstEmail, newUsername(QStringLiteral("leaver"))));
    // Moved off "free" so that the check after sign-out proves a reset. The non-empty session list
    // below serves the same purpose.
    state.account()->setTier(QStringLiteral("pro"));
    const QString deviceId = state.session()->api().deviceId();
    QVERIFY(!state.security()->deviceSessions().isEmpty());
    // Has to be read before signOut, which clears it from the client.
    const QString accessToken = state.session()->api().accessToken().value_or(QString());

    runTask(state.signOut());
    QCOMPARE(state.route(), QStringLiteral("auth"));
    QVERIFY(!state.session()->signedIn());
    QVERIFY(!state.session()->api().accessToken());
    QVERIFY(state.security()->deviceSessions().isEmpty());
    QCOMPARE(state.account()->subscriptionTier(), QStringLiteral("free"));
    // The placeholder handle shown when nobody is signed in.
    QCOMPARE(state.session()->profileHandle(), QStringLiteral("@username"));
    QVERIFY(!state.realtime()->userChannel().isConnected());
    // Only the device id stays in the secure store.
    QCOMPARE(store->entries.keys(), QStringList { VeluntSessionStore::deviceIdKey });

    // The server ended the session: the old token no longer works.
    auto probe = freshState(m_server.baseUrl());
    probe->session()->api().setDeviceId(deviceId);
    // The probe uses the device id the token was issued under, and the empty second half leaves it
    // nothing to renew the token with. The old token has to stand on its own.
    runTask(probe->session()->api().setTokenPair({ accessToken, QString() }));
    bool refused = false;
    try {
        runTask(probe->session()->api().getJson(QStringLiteral("/auth/me")));
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY(refused);

    const QString secondEmail = newEmail(QStringLiteral("next"));
    const QString secondName = newUsername(QStringLiteral("next"));
    // Registers in the same state object that was signed out, so leftovers of the first user would
    // show in the checks below.
    QVERIFY(registerThroughClient(state, secondEmail, secondName));
    QCOMPARE(state.session()->user()->email, secondEmail);
    QCOMPARE(state.session()->profileHandle(), QStringLiteral("@") + secondName);
    QCOMPARE(state.security()->deviceSessions().size(), 1);
    // The device id belongs to the installation and not to the user, so it outlives the change of
    // account.
    QCOMPARE(state.session()->api().deviceId(), deviceId);
}

// Runs the tests on a QCoreApplication: there is an event loop for the network and the coroutines,
// but no display is needed.
QTEST_GUILESS_MAIN(AccountSecurityTest)
#include "tst_account_security.moc"
