// VeluntState start-up: defaults, the session restore and its failure path, the
// primary content refresh, and the user's flags — against canned server answers.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray userWithoutUsername = R"({"id":"u1","email":"ann@example.com","language":"en",
    "admin_level":2.9,"subscription_tier":"pro","privacy_settings":{"message_mode":"nobody"}})";
const QByteArray userWithUsername = R"({"id":"u1","email":"ann@example.com","username":"ann",
    "first_name":"  Ann ","last_name":""})";

CannedAnswer ok(const QByteArray &body)
{
    return { 200, body, { { "content-type", "application/json" } }, 0 };
}

struct Fixture
{
    CannedServer server;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    QMap<QString, CannedAnswer> answers {
        { QStringLiteral("/api/cloud/files"),
            ok(R"([{"id":"f1","original_name":"a.pdf","file_type":"book","size_bytes":1536}, 7])") },
        { QStringLiteral("/api/exchange"), ok(R"([{"id":"p1","title":"Mix"}])") },
        { QStringLiteral("/api/books"), ok(R"([])") },
        { QStringLiteral("/api/forum/categories"),
            ok(R"([{"id":"general","title":{"en":"General"}}])") },
        { QStringLiteral("/api/forum/topics"), ok(R"([{"id":"t1"}])") },
    };

    Fixture()
    {
        server.handler = [this](const RecordedRequest &request) {
            return answers.value(
                request.path, CannedAnswer { 404, R"({"detail":"not_found"})", {}, 0 });
        };
    }

    void storeSession()
    {
        store->entries = { { QStringLiteral("velunt.device_id"), QStringLiteral("stored-device") },
            { QStringLiteral("velunt.access_token"), QStringLiteral("access") },
            { QStringLiteral("velunt.refresh_token"), QStringLiteral("refresh") } };
    }

    std::unique_ptr<VeluntState> start()
    {
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = store;
        auto state = std::make_unique<VeluntState>(platform);
        const bool done = waitUntil([&] { return !state->restoringSession(); });
        if (!done)
            qFatal("restore did not end");
        return state;
    }
};

} // namespace

class StateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsBeforeSignIn();
    void nothingStoredLeadsToOnboarding();
    void restoredSessionRoutesByUsername_data();
    void restoredSessionRoutesByUsername();
    void failedRestoreKeepsDeviceIdAndDropsTokens_data();
    void failedRestoreKeepsDeviceIdAndDropsTokens();
    void primaryRefreshIsAllOrNothing();
    void primaryRefreshSignedOutDoesNothing();
    void languageAndTranslation();
};

void StateTest::defaultsBeforeSignIn()
{
    Fixture fixture;
    auto state = fixture.start();
    QCOMPARE(state->account()->adminLevel(), 3);
    QCOMPARE(state->session()->language(), QStringLiteral("ru"));
    QCOMPARE(state->session()->profileName(), QStringLiteral("Velunt user"));
    QCOMPARE(state->session()->profileHandle(), QStringLiteral("@username"));
    QCOMPARE(state->files()->files().size(), 3);
    QCOMPARE(state->exchange()->exchangeItems().size(), 3);
    QCOMPARE(state->books()->books().size(), 3);
    QCOMPARE(state->chats()->chats().size(), 2);
    QVERIFY(state->forum()->forumCategories().isEmpty());
    QCOMPARE(state->appearance()->palette().name, QStringLiteral("Cloud Day"));
    QCOMPARE(state->appearance()->wallpaperPreset().id, QStringLiteral("cloud_bloom"));
    QCOMPARE(state->appearance()->chatWallpaperPreset().id, QStringLiteral("paper_garden"));
    QCOMPARE(state->appearance()->bubbleTheme().name, QStringLiteral("Cloud Glass"));
    QCOMPARE(state->appearance()->tabOrder().at(state->selectedTab()).id, QStringLiteral("cloud"));
    QCOMPARE(state->account()->privacySettings().lastSeenMode, QStringLiteral("everyone"));
    QCOMPARE(state->forum()->forumCategory(), QStringLiteral("all"));
    QCOMPARE(state->admin()->storageMinFreeGb(), 100.0);
    QCOMPARE(state->security()->securityHighestRisk(), QStringLiteral("normal"));
}

void StateTest::nothingStoredLeadsToOnboarding()
{
    Fixture fixture;
    auto state = fixture.start();
    QCOMPARE(state->route(), QStringLiteral("onboarding"));
    QVERIFY(state->account()->authMessage().isNull());
    QVERIFY(fixture.server.requests.isEmpty());
}

void StateTest::restoredSessionRoutesByUsername_data()
{
    QTest::addColumn<QByteArray>("me");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("adminLevel");
    QTest::addColumn<QString>("profileName");

    QTest::newRow("no username") << userWithoutUsername << "profileSetup"
                                 << "en" << qint64(2) << "ann@example.com";
    QTest::newRow("with username") << userWithUsername << "shell"
                                   << "ru" << qint64(0) << "Ann";
}

void StateTest::restoredSessionRoutesByUsername()
{
    QFETCH(QByteArray, me);
    QFETCH(QString, route);
    QFETCH(QString, language);
    QFETCH(qint64, adminLevel);
    QFETCH(QString, profileName);

    Fixture fixture;
    fixture.storeSession();
    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(me));
    auto state = fixture.start();

    QCOMPARE(state->route(), route);
    QVERIFY(state->account()->onboardingDone());
    QCOMPARE(state->session()->language(), language);
    QCOMPARE(state->account()->adminLevel(), adminLevel);
    QCOMPARE(state->session()->profileName(), profileName);
    QVERIFY(state->account()->authMessage().isNull());
    // The stored identity is used again and the session written back.
    QCOMPARE(fixture.server.requests.first().headers.value("x-velunt-device-id"),
        QByteArray("stored-device"));
    QCOMPARE(fixture.server.requests.first().headers.value("authorization"),
        QByteArray("Bearer access"));
    QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.device_id")),
        QStringLiteral("stored-device"));
    // The primary content replaced the samples; the non-object element was skipped.
    QCOMPARE(state->files()->files().size(), 1);
    QCOMPARE(state->files()->files().at(0).sizeLabel, QStringLiteral("1.5 KB"));
    QCOMPARE(state->exchange()->exchangeItems().at(0).title, QStringLiteral("Mix"));
    QVERIFY(state->books()->books().isEmpty());
    QCOMPARE(state->forum()->forumTopics().size(), 1);
}

void StateTest::failedRestoreKeepsDeviceIdAndDropsTokens_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("me 401, refresh refused") << "unauthorized";
    QTest::newRow("user record malformed") << "malformed";
    QTest::newRow("me 500") << "server error";
    QTest::newRow("secure store locked") << "store";
}

void StateTest::failedRestoreKeepsDeviceIdAndDropsTokens()
{
    QFETCH(QString, fault);
    Fixture fixture;
    fixture.storeSession();
    if (fault == QLatin1String("unauthorized")) {
        fixture.answers.insert(
            QStringLiteral("/api/auth/me"), { 401, R"({"detail":"token_expired"})", {}, 0 });
        fixture.answers.insert(QStringLiteral("/api/auth/refresh"),
            { 401, R"({"detail":"invalid_refresh_token"})", {}, 0 });
    } else if (fault == QLatin1String("malformed")) {
        fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(R"({"id":"u1","email":5})"));
    } else if (fault == QLatin1String("server error")) {
        fixture.answers.insert(
            QStringLiteral("/api/auth/me"), { 500, R"({"detail":"oops"})", {}, 0 });
    } else {
        fixture.store->failing = true;
    }
    auto state = fixture.start();

    QCOMPARE(state->route(), QStringLiteral("onboarding"));
    QCOMPARE(state->account()->authMessage(), QStringLiteral("Session expired"));
    QVERIFY(!state->session()->tokens());
    QVERIFY(!state->session()->user());
    QVERIFY(!state->account()->onboardingDone());
    // The transport forgot the pair as well.
    QVERIFY(!state->session()->api().accessToken());
    QVERIFY(!state->session()->api().refreshToken());
    if (fault != QLatin1String("store")) {
        QCOMPARE(fixture.store->entries.keys(), QStringList { QStringLiteral("velunt.device_id") });
        QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.device_id")),
            QStringLiteral("stored-device"));
    }
    // Once onboarding ends, the sign-in screen shows the message.
    state->account()->setOnboardingDone(true);
    QCOMPARE(state->route(), QStringLiteral("auth"));

    // The next sign-in goes out without the old bearer, so it can neither be
    // refused for it nor revive the old session through a refresh.
    fixture.store->failing = false;
    fixture.answers.insert(QStringLiteral("/api/auth/login"),
        ok(R"({"access_token":"new-access","refresh_token":"new-refresh"})"));
    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(userWithUsername));
    fixture.server.requests.clear();
    runTask(state->account()->loginWithEmail(
        QStringLiteral("ann@example.com"), QString(), QStringLiteral("pw"), QString()));
    QCOMPARE(fixture.server.requests.first().path, QStringLiteral("/api/auth/login"));
    QVERIFY(!fixture.server.requests.first().headers.contains("authorization"));
    QCOMPARE(fixture.server.count(QStringLiteral("/api/auth/refresh")), 0);
    QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.access_token")),
        QStringLiteral("new-access"));
    QCOMPARE(state->route(), QStringLiteral("shell"));
}

void StateTest::primaryRefreshIsAllOrNothing()
{
    Fixture fixture;
    fixture.storeSession();
    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(userWithUsername));
    fixture.answers.insert(QStringLiteral("/api/cloud/files"), ok(R"([])"));
    auto state = fixture.start();
    QVERIFY(state->files()->files().isEmpty());

    fixture.answers.insert(QStringLiteral("/api/cloud/files"), ok(R"([{"id":"f9"}])"));
    fixture.answers.insert(
        QStringLiteral("/api/forum/topics"), { 500, "<html>down</html>", {}, 0 });
    QSignalSpy changes(state.get(), &VeluntState::changed);
    auto refresh = state->refreshPrimaryData();
    QCOMPARE(changes.count(), 1); // the start step
    QVERIFY(state->primaryBusy());
    runTask(std::move(refresh));

    QVERIFY(state->files()->files().isEmpty()); // the first four succeeded, yet nothing changed
    QCOMPARE(state->forum()->forumTopics().size(), 1);
    QCOMPARE(state->primaryNotice(),
        QStringLiteral("Using local fallback: VeluntApiException(500, <html>down</html>)"));
    QVERIFY(!state->primaryBusy());
    QCOMPARE(changes.count(), 2);

    fixture.answers.insert(QStringLiteral("/api/forum/topics"),
        ok(R"([{"id":"x","reaction_counts":{"like":"many"}}])"));
    runTask(state->refreshPrimaryData(true));
    QVERIFY(state->primaryNotice().startsWith(QStringLiteral("Using local fallback: ")));
    QVERIFY(state->files()->files().isEmpty());
}

void StateTest::primaryRefreshSignedOutDoesNothing()
{
    Fixture fixture;
    auto state = fixture.start();
    QSignalSpy changes(state.get(), &VeluntState::changed);
    runTask(state->refreshPrimaryData());
    QCOMPARE(changes.count(), 0);
    QVERIFY(fixture.server.requests.isEmpty());
    QCOMPARE(state->files()->files().size(), 3);
}

void StateTest::languageAndTranslation()
{
    Fixture fixture;
    auto state = fixture.start();
    QCOMPARE(state->session()->t(QStringLiteral("noChatsYet")), QStringLiteral("Пока нет чатов"));
    QSignalSpy changes(state.get(), &VeluntState::changed);
    state->session()->setLanguage(QStringLiteral("en"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(state->session()->t(QStringLiteral("cloud")), QStringLiteral("Files"));
    state->session()->setLanguage(QStringLiteral("de"));
    QCOMPARE(state->session()->t(QStringLiteral("chats")), QStringLiteral("Chats"));
    QCOMPARE(state->session()->t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
}

QTEST_GUILESS_MAIN(StateTest)
#include "tst_state.moc"
