// The session store over the real Secret Service of a private D-Bus session.
#include "services/errors.h"
#include "services/session_store.h"
#include "support/test_support.h"

#include <QtTest>

// Stores a session and the user's record through VeluntSessionStore, then damages or clears
// entries and checks what reading gives back. The tests hold the KeychainSecureStore as well, so
// they can plant or inspect single entries without going through the session store. init() runs
// before each test function and each data row and builds both objects anew, then empties the four
// keys. The variable VELUNT_EXPECT_NO_SECRET_SERVICE splits the work into two runs: when it is set
// the missing-service test does its work, otherwise the other tests do.
class SessionStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void savedSessionReadsBack();
    void incompleteEntriesReadAsNoSession_data();
    void incompleteEntriesReadAsNoSession();
    void clearKeepsTheDeviceId();
    void missingSecretServiceFailsInsteadOfHanging();

private:
    std::shared_ptr<KeychainSecureStore> m_keychain;
    std::unique_ptr<VeluntSessionStore> m_store;
};

void SessionStoreTest::init()
{
    m_keychain = std::make_shared<KeychainSecureStore>(QStringLiteral("VeluntTest"),
                                                       std::chrono::seconds(5));
    m_store = std::make_unique<VeluntSessionStore>(m_keychain);
    // The removals below need the service, so the run without one stops here. Both objects exist
    // by now, which is all that run uses.
    if (qEnvironmentVariableIsSet("VELUNT_EXPECT_NO_SECRET_SERVICE"))
        return;
    // On a fresh bus none of these entries exists yet, so removing an absent key has to pass
    // quietly.
    for (const QString &key : { VeluntSessionStore::deviceIdKey, VeluntSessionStore::accessTokenKey,
             VeluntSessionStore::refreshTokenKey, VeluntSessionStore::userKey })
        runTask(m_keychain->remove(key));
}

void SessionStoreTest::savedSessionReadsBack()
{
    if (qEnvironmentVariableIsSet("VELUNT_EXPECT_NO_SECRET_SERVICE"))
        QSKIP("runs with a Secret Service");
    QVERIFY(!runTask(m_store->readSession()));
    // Non-ASCII letters and outer spaces are in the tokens to show that the text survives storage
    // unchanged.
    runTask(m_store->saveSession(QStringLiteral("device-1"),
                                 {QStringLiteral("access ünïcode"), QStringLiteral(" refresh ")}));
    const auto session = runTask(m_store->readSession());
    QVERIFY(session);
    QCOMPARE(session->deviceId, QStringLiteral("device-1"));
    QCOMPARE(session->accessToken, QStringLiteral("access ünïcode"));
    QCOMPARE(session->refreshToken, QStringLiteral(" refresh ")); // read as stored, not trimmed
    QVERIFY(!session->user);

    // The user's record rides along; one that cannot be read leaves only the user out.
    const QJsonObject user { { QStringLiteral("id"), QStringLiteral("u1") },
        { QStringLiteral("first_name"), QStringLiteral("Änn") } };
    runTask(m_store->saveUser(user));
    QCOMPARE(runTask(m_store->readSession())->user.value_or(QJsonObject()), user);
    // Written through the keychain directly, because saveUser() takes a QJsonObject and so cannot
    // produce broken text.
    runTask(m_keychain->write(VeluntSessionStore::userKey, QStringLiteral("{not json")));
    const auto withBrokenUser = runTask(m_store->readSession());
    QVERIFY(withBrokenUser);
    QVERIFY(!withBrokenUser->user);
}

void SessionStoreTest::incompleteEntriesReadAsNoSession_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("deleteIt"); // false: store an empty text instead

    // A missing entry and an empty one must both count as incomplete, so the rows mix the two ways
    // of damaging a session.
    QTest::newRow("no device id") << VeluntSessionStore::deviceIdKey << true;
    QTest::newRow("no access token") << VeluntSessionStore::accessTokenKey << true;
    QTest::newRow("empty refresh token") << VeluntSessionStore::refreshTokenKey << false;
    QTest::newRow("empty device id") << VeluntSessionStore::deviceIdKey << false;
}

void SessionStoreTest::incompleteEntriesReadAsNoSession()
{
    if (qEnvironmentVariableIsSet("VELUNT_EXPECT_NO_SECRET_SERVICE"))
        QSKIP("runs with a Secret Service");
    QFETCH(QString, key);
    QFETCH(bool, deleteIt);
    runTask(m_store->saveSession(QStringLiteral("d"), {QStringLiteral("a"), QStringLiteral("r")}));
    // Shows that the complete session reads back, so the failed read at the end can come from the
    // one damaged entry alone.
    QVERIFY(runTask(m_store->readSession()));
    if (deleteIt)
        runTask(m_keychain->remove(key));
    else
        runTask(m_keychain->write(key, QString()));
    QVERIFY(!runTask(m_store->readSession()));
}

void SessionStoreTest::clearKeepsTheDeviceId()
{
    if (qEnvironmentVariableIsSet("VELUNT_EXPECT_NO_SECRET_SERVICE"))
        QSKIP("runs with a Secret Service");
    runTask(m_store->saveSession(QStringLiteral("device-7"), {QStringLiteral("a"), QStringLiteral("r")}));
    runTask(m_store->saveUser({ { QStringLiteral("id"), QStringLiteral("u1") } }));
    runTask(m_store->clearSession());
    QVERIFY(!runTask(m_keychain->read(VeluntSessionStore::userKey)));
    // The device id is still stored at this point, yet it does not make a session without the
    // tokens.
    QVERIFY(!runTask(m_store->readSession()));
    QCOMPARE(runTask(m_keychain->read(VeluntSessionStore::deviceIdKey)).value_or(QString()),
             QStringLiteral("device-7"));
    QVERIFY(!runTask(m_keychain->read(VeluntSessionStore::accessTokenKey)));
    runTask(m_store->clearSession()); // clearing twice is harmless
}

// Started by CTest a second time on a bus where no Secret Service exists.
void SessionStoreTest::missingSecretServiceFailsInsteadOfHanging()
{
    if (!qEnvironmentVariableIsSet("VELUNT_EXPECT_NO_SECRET_SERVICE"))
        QSKIP("runs on a bus without a Secret Service");
    // A missing service must surface as an exception. If readSession() returned an empty result
    // here, callers could not tell it from a user who never signed in.
    QVERIFY_THROWS_EXCEPTION(VeluntIoError, runTask(m_store->readSession()));
    QVERIFY_THROWS_EXCEPTION(VeluntIoError, runTask(m_store->saveSession(
        QStringLiteral("d"), {QStringLiteral("a"), QStringLiteral("r")})));
}

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_session_store.moc"
