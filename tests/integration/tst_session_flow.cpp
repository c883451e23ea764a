// A whole session against a real velunt-devserver and the real Secret Service:
// register with the e-mail code, restore from the store in a second state,
// follow a refresh-token rotation, and fail a restore cleanly.
#include "app/velunt_state.h"
#include "services/errors.h"
#include "support/devserver_process.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

const QString email = QStringLiteral("ann@example.com");
const QString password = QStringLiteral("correct horse battery");

std::unique_ptr<VeluntState> startState(const QString &baseUrl, std::shared_ptr<SecureStore> store)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::move(store);
    auto state = testState(platform);
    if (!waitUntil([&] { return !state->restoringSession(); }, std::chrono::seconds(20)))
        qFatal("restore did not end");
    return state;
}

QCoro::Task<TokenPair> registerAccount(VeluntApi &api)
{
    QJsonObject codeRequest { { QStringLiteral("email"), email },
        { QStringLiteral("purpose"), QStringLiteral("register") } };
    const QJsonObject code = co_await api.postJson(QStringLiteral("/auth/email-code"), codeRequest);
    QJsonObject registration { { QStringLiteral("email"), email },
        { QStringLiteral("code"), code.value(QStringLiteral("dev_code")).toString() },
        { QStringLiteral("password"), password }, { QStringLiteral("confirm_password"), password },
        { QStringLiteral("language"), QStringLiteral("en") } };
    const TokenPair pair = TokenPair::fromJson(
        co_await api.postJson(QStringLiteral("/auth/register"), registration));
    co_await api.setTokenPair(pair);
    co_return pair;
}

} // namespace

class SessionFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registerRestoreRotateAndExpire();

private:
    // Access tokens live two seconds so the test can watch a refresh happen.
    DevServerProcess m_server { { QStringLiteral("--access-token-ttl"), QStringLiteral("2") } };
    std::shared_ptr<KeychainSecureStore> m_store
        = std::make_shared<KeychainSecureStore>(QStringLiteral("VeluntIntegration"));
};

void SessionFlowTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void SessionFlowTest::registerRestoreRotateAndExpire()
{
    // A fresh start: nothing stored, onboarding first.
    auto first = startState(m_server.baseUrl(), m_store);
    QCOMPARE(first->route(), QStringLiteral("onboarding"));

    const TokenPair registered = runTask(registerAccount(*(&first->session()->api())));
    const VeluntUser me = runTask(AccountApi(first->session()->api()).me());
    QCOMPARE(me.email, email);
    QVERIFY(!me.username);
    QCOMPARE(runTask(m_store->read(VeluntSessionStore::refreshTokenKey)).value_or(QString()),
        registered.refreshToken);

    // A second state over the same store restores the session.
    auto second = startState(m_server.baseUrl(), m_store);
    QCOMPARE(second->route(), QStringLiteral("profileSetup"));
    QVERIFY(second->account()->onboardingDone());
    QCOMPARE(second->session()->user()->id, me.id);
    QCOMPARE(second->session()->language(), QStringLiteral("en"));
    QCOMPARE(second->session()->api().deviceId(), first->session()->api().deviceId());
    QVERIFY(second->primaryNotice().isNull());

    // Once the access token has expired, the next request refreshes: the store
    // then holds the rotated pair and the server refuses the spent refresh token.
    QTest::qWait(3200); // expiry is checked in whole seconds
    runTask(second->refreshPrimaryData());
    QVERIFY2(second->primaryNotice().isNull(), qPrintable(second->primaryNotice()));
    const QString rotated
        = runTask(m_store->read(VeluntSessionStore::refreshTokenKey)).value_or(QString());
    QVERIFY(!rotated.isEmpty());
    QVERIFY(rotated != registered.refreshToken);
    QCOMPARE(second->session()->api().refreshToken().value_or(QString()), rotated);
    try {
        runTask(first->session()->api().postJson(QStringLiteral("/auth/refresh"),
            QJsonObject { { QStringLiteral("refresh_token"), registered.refreshToken } }));
        QFAIL("a spent refresh token must be refused");
    } catch (const VeluntApiException &error) {
        QCOMPARE(error.statusCode, 401);
    }

    // Tokens the server no longer knows: the restore fails, keeps the device id
    // and removes the tokens.
    const QString deviceId = second->session()->api().deviceId();
    runTask(m_store->write(VeluntSessionStore::accessTokenKey, QStringLiteral("unknown-access")));
    runTask(m_store->write(VeluntSessionStore::refreshTokenKey, QStringLiteral("unknown-refresh")));
    auto third = startState(m_server.baseUrl(), m_store);
    QCOMPARE(third->route(), QStringLiteral("onboarding"));
    QCOMPARE(third->account()->authMessage(), QStringLiteral("Session expired"));
    QCOMPARE(runTask(m_store->read(VeluntSessionStore::deviceIdKey)).value_or(QString()), deviceId);
    QVERIFY(!runTask(m_store->read(VeluntSessionStore::accessTokenKey)));
    QVERIFY(!runTask(m_store->read(VeluntSessionStore::refreshTokenKey)));
}

QTEST_GUILESS_MAIN(SessionFlowTest)
#include "tst_session_flow.moc"
