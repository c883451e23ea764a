// VeluntState start-up: defaults, the session restore, its failure path and its
// outage path (the session kept, shown offline and retried), the primary content
// refresh, and the user's flags — against canned server answers.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Shows the fallbacks for a user who has not chosen a username: the start leads to profileSetup
// and the e-mail address serves as the profile name. The admin level of 2.9 must come out as 2, so
// the fraction is cut, not rounded up to 3.
const QByteArray userWithoutUsername = R"({"id":"u1","email":"ann@example.com","language":"en",
    "admin_level":2.9,"subscription_tier":"pro","privacy_settings":{"message_mode":"nobody"}})";
// Has no language and no admin_level, so the language stays at the default ru and the level
// becomes 0. The spaces around the first name must be trimmed and the empty last name must add
// nothing, which leaves "Ann".
const QByteArray userWithUsername = R"({"id":"u1","email":"ann@example.com","username":"ann",
    "first_name":"  Ann ","last_name":""})";

CannedAnswer ok(const QByteArray &body)
{
    return { 200, body, { { "content-type", "application/json" } }, 0 };
}

// The detail goes into the JSON text without escaping, so it must hold no quote, backslash or line
// break. failure(503, "maintenance") gives the body {"detail":"maintenance"}.
CannedAnswer failure(int status, const QByteArray &detail)
{
    return { status, R"({"detail":")" + detail + R"("})",
        { { "content-type", "application/json" } }, 0 };
}

const QString offlineText = QStringLiteral("offline, retrying");

// Puts a server, a secure store and answers by path around one VeluntState. A test fills the
// store, the answers and retryUnit first and calls start() last, because start() already runs the
// restore. The state is declared after the fixture in each test, so it is destroyed first, while
// the server it talks to still exists.
struct Fixture
{
    CannedServer server;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    // The unit of the retry delays while the server cannot be asked.
    std::chrono::milliseconds retryUnit { 2000 };
    // Keyed by path alone; the request method plays no part. These five paths are the primary
    // content. /api/auth/me is not among them, so a test that restores a session has to add it, or
    // the request gets the 404 from the handler. The bare 7 in the file list is there to be
    // skipped.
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
        // The map is read at the time of the request, so an answer changed after start() is what
        // the next retry receives. The lambda holds this, so a copied or moved fixture would still
        // answer from the old object's map.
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

    // The session as an earlier run kept it: the tokens and the user's record.
    void storeSessionWithUser(const QByteArray &user)
    {
        storeSession();
        store->entries.insert(QStringLiteral("velunt.user"), QString::fromUtf8(user));
    }

    // Ends when the restore did, or when it waits for the server on the splash.
    std::unique_ptr<VeluntState> start()
    {
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = store;
        platform->realtime.reconnectUnit = retryUnit;
        auto state = testState(platform);
        // An outage without a kept user leaves restoringSession() true for as long as the server
        // is away. The offline notice is the second way out of this wait; with the first condition
        // alone, that test would run into the time limit here.
        const bool done = waitUntil(
            [&] { return !state->restoringSession() || !state->offlineNotice().isEmpty(); });
        // A failed QVERIFY leaves with a plain return, which does not compile in a function that
        // returns a pointer. qFatal ends the whole test program instead.
        if (!done)
            qFatal("restore did not end");
        return state;
    }
};

} // namespace

// Each test builds its own Fixture, so no state passes from one to the next. A slot ending in
// _data fills the table for the slot of the same name, which Qt Test runs once per row.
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
    void unavailableServerKeepsTheSession_data();
    void unavailableServerKeepsTheSession();
    void sessionRefusedAfterOutageEnds();
    void outageWithoutStoredUserWaitsOnSplash();
    void refreshUnavailableLaterShowsOffline();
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
    QCOMPARE(state->admin()->storage()->storageMinFreeGb(), 100.0);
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
    // The user's record is kept beside the tokens for a start without network.
    const QJsonObject kept = QJsonDocument::fromJson(
        fixture.store->entries.value(QStringLiteral("velunt.user")).toUtf8())
                                 .object();
    QCOMPARE(VeluntUser::fromJson(kept), *state->session()->user());
    // The primary content replaced the samples; the non-object element was skipped.
    QCOMPARE(state->files()->files().size(), 1);
    QCOMPARE(state->files()->files().at(0).sizeLabel, QStringLiteral("1.5 KB"));
    QCOMPARE(state->exchange()->exchangeItems().at(0).title, QStringLiteral("Mix"));
    // The server's empty list is an answer like any other: it replaces the 3 sample books instead
    // of leaving them in place.
    QVERIFY(state->books()->books().isEmpty());
    QCOMPARE(state->forum()->forumTopics().size(), 1);
}

// In these rows the session itself is lost: refused, unreadable or locked away in the store. A
// refresh answered with 400 belongs here, while 429 and 502 count as an outage in
// unavailableServerKeepsTheSession_data().
void StateTest::failedRestoreKeepsDeviceIdAndDropsTokens_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("me 401, refresh refused") << "unauthorized";
    QTest::newRow("me 401, refresh 400") << "refresh 400";
    QTest::newRow("user record malformed") << "malformed";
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
        // A 200 whose e-mail is a number cannot be read as a user. The session is dropped for it
        // at once, not kept for a retry.
        fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(R"({"id":"u1","email":5})"));
    } else if (fault == QLatin1String("refresh 400")) {
        fixture.answers.insert(QStringLiteral("/api/auth/me"), failure(401, "token_expired"));
        fixture.answers.insert(QStringLiteral("/api/auth/refresh"), failure(400, "bad_request"));
    } else {
        fixture.store->failing = true;
    }
    // Goes straight into the map, so it works with the failing store too. With a user's record at
    // hand, a refusal mistaken for an outage would open the shell, and the route check below would
    // catch it.
    fixture.store->entries.insert(
        QStringLiteral("velunt.user"), QString::fromUtf8(userWithUsername));
    auto state = fixture.start();

    QCOMPARE(state->route(), QStringLiteral("onboarding"));
    QCOMPARE(state->account()->authMessage(), QStringLiteral("Session expired"));
    QVERIFY(state->offlineNotice().isEmpty());
    QVERIFY(!state->session()->tokens());
    QVERIFY(!state->session()->user());
    QVERIFY(!state->account()->onboardingDone());
    // The transport forgot the pair as well.
    QVERIFY(!state->session()->api().accessToken());
    QVERIFY(!state->session()->api().refreshToken());
    if (fault != QLatin1String("store")) {
        // The full key list is compared, so the user's record inserted above must be gone along
        // with both tokens.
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
    // The login answer holds just the tokens. The user comes from this path, which still has a
    // failing answer in some rows, so it needs a good one before the route can become shell.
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

// The last three characters of a refresh row are the status given to /api/auth/refresh, so a new
// row must end in a three-digit number. The row "me 503" fails before a refresh is needed.
void StateTest::unavailableServerKeepsTheSession_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("me 503") << "me 503";
    QTest::newRow("me 401, refresh 502") << "refresh 502";
    QTest::newRow("me 401, refresh 429") << "refresh 429";
}

void StateTest::unavailableServerKeepsTheSession()
{
    using namespace std::chrono_literals;
    QFETCH(QString, fault);
    Fixture fixture;
    fixture.retryUnit = 100ms;
    fixture.storeSessionWithUser(userWithUsername);
    const QMap<QString, QString> storedBefore = fixture.store->entries;
    bool serverDown = true;
    QElapsedTimer clock;
    QList<qint64> meAt;
    // Takes the place of the fixture's own handler and captures the locals by reference, so
    // flipping serverDown changes the answers that follow. The outage is limited to the two auth
    // paths; the content paths keep answering from fixture.answers.
    fixture.server.handler = [&](const RecordedRequest &request) {
        const bool me = request.path == QLatin1String("/api/auth/me");
        if (me)
            meAt.append(clock.elapsed());
        if (me && (!serverDown || request.headers.value("authorization") == "Bearer access2"))
            return ok(userWithUsername);
        if (serverDown && fault == QLatin1String("me 503") && me)
            return failure(503, "maintenance");
        // Reached in the two refresh rows, since the "me 503" row has returned above. The 401
        // sends the client to /api/auth/refresh, whose status then decides between outage and
        // refusal.
        if (serverDown && me)
            return failure(401, "token_expired");
        // "refresh 502" gives 502 and "refresh 429" gives 429. The new pair can be handed out if
        // the server comes back between a 401 and the refresh that follows it.
        if (request.path == QLatin1String("/api/auth/refresh"))
            return serverDown ? failure(fault.right(3).toInt(), "busy")
                              : ok(R"({"access_token":"access2","refresh_token":"refresh2"})");
        return fixture.answers.value(request.path, failure(404, "not_found"));
    };
    // Started before the client, because the first /api/auth/me request already reads it and an
    // unstarted QElapsedTimer has no defined elapsed time.
    clock.start();
    auto state = fixture.start();

    // The shell opens with the kept user and says that it is offline and retrying.
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QVERIFY2(state->offlineNotice().contains(offlineText), qPrintable(state->offlineNotice()));
    QVERIFY(!state->restoringSession());
    QCOMPARE(state->session()->profileName(), QStringLiteral("Ann"));
    QVERIFY(state->account()->authMessage().isNull());
    QVERIFY(state->session()->signedIn());
    // The session stays: in the secure store and in the transport.
    QCOMPARE(fixture.store->entries, storedBefore);
    QCOMPARE(state->session()->api().accessToken().value_or(QString()), QStringLiteral("access"));
    QCOMPARE(state->session()->api().refreshToken().value_or(QString()), QStringLiteral("refresh"));
    QCOMPARE(state->files()->files().size(), 3); // the samples until the server answers

    // Retries wait 1, 2, 3 ... units, like the event channels' reconnects.
    QVERIFY(waitUntil([&] { return meAt.size() >= 4; }, 10s));
    // Four requests have three gaps: at 100 ms a unit they must last at least 80, 180 and 280 ms.
    // The 20 ms leave room for a timer that fires slightly early. There is no upper limit, so a
    // slow machine does not fail here.
    for (int k = 1; k < 4; ++k) {
        const qint64 gap = meAt[k] - meAt[k - 1];
        QVERIFY2(gap >= k * 100 - 20, qPrintable(QStringLiteral("wait %1: %2 ms").arg(k).arg(gap)));
    }
    QVERIFY(!state->offlineNotice().isEmpty());
    QCOMPARE(fixture.store->entries, storedBefore);

    // The server answers again: the content loads and the offline line goes.
    serverDown = false;
    QVERIFY(waitUntil([&] { return state->offlineNotice().isEmpty(); }, 10s));
    // Checked with no further wait, so the offline line may go only after the content has been
    // taken over.
    QCOMPARE(state->files()->files().size(), 1);
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QVERIFY(state->primaryNotice().isNull());
    QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.device_id")),
        QStringLiteral("stored-device"));
    // The value is left open: if a refresh was under way when the server came back, it can be
    // refresh2, otherwise it is still refresh.
    QVERIFY(!fixture.store->entries.value(QStringLiteral("velunt.refresh_token")).isEmpty());
}

void StateTest::sessionRefusedAfterOutageEnds()
{
    using namespace std::chrono_literals;
    Fixture fixture;
    fixture.retryUnit = 50ms;
    fixture.storeSessionWithUser(userWithUsername);
    fixture.answers.insert(QStringLiteral("/api/auth/me"), failure(502, "bad_gateway"));
    auto state = fixture.start();
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QVERIFY(!state->offlineNotice().isEmpty());

    // Back, but the refresh token was revoked meanwhile: the session is over.
    fixture.answers.insert(QStringLiteral("/api/auth/me"), failure(401, "token_expired"));
    fixture.answers.insert(
        QStringLiteral("/api/auth/refresh"), failure(401, "invalid_refresh_token"));
    // The route is auth and not onboarding, because the shell was already open and onboarding
    // stays done. In failedRestoreKeepsDeviceIdAndDropsTokens() the same refusal meets the first
    // request and leads to onboarding.
    QVERIFY(waitUntil([&] { return state->route() == QLatin1String("auth"); }, 5s));
    QCOMPARE(state->account()->authMessage(), QStringLiteral("Session expired"));
    QVERIFY(state->offlineNotice().isEmpty());
    QVERIFY(!state->session()->tokens());
    QVERIFY(!state->session()->api().accessToken());
    QVERIFY(!state->session()->api().refreshToken());
    QCOMPARE(fixture.store->entries.keys(), QStringList { QStringLiteral("velunt.device_id") });
    // No more retries once the session ended.
    const int meRequests = fixture.server.count(QStringLiteral("/api/auth/me"));
    // At 50 ms a unit, the wait after the first retry would be 2 units, 100 ms. Waiting 400 ms
    // leaves such a retry ample time to show up in the count.
    QTest::qWait(400);
    QCOMPARE(fixture.server.count(QStringLiteral("/api/auth/me")), meRequests);
}

void StateTest::outageWithoutStoredUserWaitsOnSplash()
{
    using namespace std::chrono_literals;
    Fixture fixture;
    fixture.retryUnit = 50ms;
    fixture.storeSession(); // kept by a client that did not keep the user yet
    fixture.answers.insert(QStringLiteral("/api/auth/me"), failure(503, "maintenance"));
    auto state = fixture.start();

    // Nobody to show yet: the splash stays, with the offline line, and the session too.
    QVERIFY(state->restoringSession());
    QCOMPARE(state->route(), QStringLiteral("splash"));
    QVERIFY(state->offlineNotice().contains(offlineText));
    QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.access_token")),
        QStringLiteral("access"));

    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(userWithUsername));
    QVERIFY(waitUntil([&] { return state->route() == QLatin1String("shell"); }, 5s));
    QVERIFY(state->offlineNotice().isEmpty());
    QVERIFY(state->account()->onboardingDone());
    QCOMPARE(state->files()->files().size(), 1);
    QVERIFY(fixture.store->entries.contains(QStringLiteral("velunt.user")));
}

void StateTest::refreshUnavailableLaterShowsOffline()
{
    using namespace std::chrono_literals;
    Fixture fixture;
    fixture.retryUnit = 50ms;
    fixture.storeSession();
    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(userWithUsername));
    auto state = fixture.start();
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QVERIFY(state->offlineNotice().isEmpty());

    // The access token expired and the refresh meets a server that cannot serve it.
    const QMap<QString, CannedAnswer> healthy = fixture.answers;
    for (const QString &path : healthy.keys())
        fixture.answers.insert(path, failure(401, "token_expired"));
    fixture.answers.insert(QStringLiteral("/api/auth/refresh"), failure(503, "maintenance"));
    runTask(state->refreshPrimaryData());
    // The notice names the 503 of the refresh and not the 401 of the content request that led to
    // it.
    QCOMPARE(state->primaryNotice(),
        QStringLiteral("Using local fallback: VeluntApiException(503, maintenance)"));
    QVERIFY(state->offlineNotice().contains(offlineText));
    QCOMPARE(state->route(), QStringLiteral("shell"));
    QCOMPARE(state->session()->api().refreshToken().value_or(QString()), QStringLiteral("refresh"));
    QCOMPARE(fixture.store->entries.value(QStringLiteral("velunt.refresh_token")),
        QStringLiteral("refresh"));

    // Assigning the copy also drops the failing refresh answer, so the good one has to be inserted
    // after it. The test starts no refresh from here on: the client's own retry has to clear the
    // line.
    fixture.answers = healthy;
    fixture.answers.insert(QStringLiteral("/api/auth/refresh"),
        ok(R"({"access_token":"access2","refresh_token":"refresh2"})"));
    QVERIFY(waitUntil([&] { return state->offlineNotice().isEmpty(); }, 5s));
    QVERIFY(state->primaryNotice().isNull());
    QCOMPARE(state->route(), QStringLiteral("shell"));
}

void StateTest::primaryRefreshIsAllOrNothing()
{
    Fixture fixture;
    fixture.storeSession();
    fixture.answers.insert(QStringLiteral("/api/auth/me"), ok(userWithUsername));
    // An empty list from the start makes the later f9 visible: had the failed refresh let it
    // through, the size would be 1.
    fixture.answers.insert(QStringLiteral("/api/cloud/files"), ok(R"([])"));
    auto state = fixture.start();
    QVERIFY(state->files()->files().isEmpty());

    fixture.answers.insert(QStringLiteral("/api/cloud/files"), ok(R"([{"id":"f9"}])"));
    // The body is not JSON, so there is no detail to pick out and the notice quotes the body
    // itself.
    fixture.answers.insert(
        QStringLiteral("/api/forum/topics"), { 500, "<html>down</html>", {}, 0 });
    QSignalSpy changes(state.get(), &VeluntState::changed);
    auto refresh = state->refreshPrimaryData();
    // The task runs up to its first wait as soon as it is called, before runTask() drives it, so
    // the busy flag and one signal are there already.
    QCOMPARE(changes.count(), 1); // the start step
    QVERIFY(state->primaryBusy());
    runTask(std::move(refresh));

    QVERIFY(state->files()->files().isEmpty()); // the first four succeeded, yet nothing changed
    QCOMPARE(state->forum()->forumTopics().size(), 1);
    QCOMPARE(state->primaryNotice(),
        QStringLiteral("Using local fallback: VeluntApiException(500, <html>down</html>)"));
    QVERIFY(!state->primaryBusy());
    // One signal at the start and one at the end; a separate signal for each list would raise the
    // count.
    QCOMPARE(changes.count(), 2);

    // Status 200, but a reaction count that is text: an answer that cannot be read discards the
    // whole refresh just as a failed request does.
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
    // Signed out, the call returns before the busy step, which would have sent a signal.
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
    // No texts are kept for de, so the English ones are used. The check below covers the other
    // gap: a key without a text comes back unchanged.
    QCOMPARE(state->session()->t(QStringLiteral("chats")), QStringLiteral("Chats"));
    QCOMPARE(state->session()->t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
}

// This main provides a QCoreApplication, whose event loop the timers and the network need, without
// asking for a display.
QTEST_GUILESS_MAIN(StateTest)
#include "tst_state.moc"
