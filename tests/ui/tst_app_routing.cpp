// The root view: the splash while the session is restored, then the home screen
// that the state's route names, with the offline line while the server cannot
// be asked; no QML warning on the way.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"
#include "app/views/qml_modules.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray userWithoutUsername = R"({"id":"u1","email":"ann@example.com"})";
const QByteArray userWithUsername = R"({"id":"u1","email":"ann@example.com","username":"ann"})";

// Holds back the answer for the user's record (the 300 in the last field), so that a restored
// session stays on the splash long enough to be seen; other requests get an empty list at once.
CannedServer::Handler slowMe()
{
    return [](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/me"))
            return CannedAnswer { 200, userWithoutUsername, {}, 300 };
        return CannedAnswer { 200, "[]", {}, 0 };
    };
}

// Members are destroyed in reverse order: the view goes before the state its QML reads, and the
// state before the server it talks to.
struct App
{
    CannedServer server;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::unique_ptr<VeluntState> state;
    QQuickView view;

    // storedUser: the user's record kept with the stored session, if any.
    explicit App(bool storedSession, CannedServer::Handler handler = slowMe(),
        const QByteArray &storedUser = {})
    {
        server.handler = std::move(handler);
        // The store has to be filled before the state is made, because the session is restored
        // from these entries.
        if (storedSession)
            store->entries = { { QStringLiteral("velunt.device_id"), QStringLiteral("d") },
                { QStringLiteral("velunt.access_token"), QStringLiteral("a") },
                { QStringLiteral("velunt.refresh_token"), QStringLiteral("r") } };
        // An empty record leaves the key out altogether, which is the case of a session kept
        // without its user.
        if (!storedUser.isEmpty())
            store->entries.insert(QStringLiteral("velunt.user"), QString::fromUtf8(storedUser));
        TestPlatform platform;
        platform.store = store;
        auto made = platform.make(server.baseUrl());
        // Set before the state is built from these services; a unit of 100 ms keeps reconnecting
        // well inside the tests' waits.
        made->realtime.reconnectUnit = std::chrono::milliseconds(100);
        state = testState(made);
        showScreen(view, state.get(), QStringLiteral("VeluntApp.qml"), QSize(420, 820));
    }

    // The current screen is the first child of the item named home. While there is no such item or
    // child the result is an empty string, so QTRY_COMPARE can keep polling.
    QString homeScreen() const
    {
        auto *home = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("home"));
        const auto children = home ? home->childItems() : QList<QQuickItem *>();
        return children.isEmpty() ? QString() : children.first()->objectName();
    }

    // The offline line of the current home screen, when it shows one.
    QQuickItem *offlineBanner() const
    {
        // isVisible also takes hidden ancestors into account, so a banner inside a hidden screen
        // counts as absent.
        auto *banner = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("offlineBanner"));
        return banner && banner->isVisible() ? banner : nullptr;
    }
};

} // namespace

class AppRoutingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowShowsTheSplashThenTheApp();
    void freshStartShowsOnboarding();
    void restoredUserWithoutUsernameGoesToProfileSetup();
    void routesFollowTheState();
    void offlineLineWhileTheServerCannotBeAsked_data();
    void offlineLineWhileTheServerCannotBeAsked();
};

// The window as the app opens it: the splash first, drawn without the app's
// controls, then the app in its place; none of it reads a state not yet there.
void AppRoutingTest::theWindowShowsTheSplashThenTheApp()
{
    QTemporaryDir home;
    // Both variables must be set before the engine loads the app: the empty temporary folders keep
    // the user's own settings and data out of the run, and onboarding is expected below because
    // nothing is stored there.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QmlWarningGuard guard;
    QQmlApplicationEngine engine;
    useVeluntModules(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Main.qml")));
    // A failed load leaves the list empty, so the size is checked before first() is called.
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    const auto named
        = [&](const QString &name) { return window->findChildren<QQuickItem *>(name); };
    // Compared without waiting, since the splash has to exist as soon as load returns. The later
    // polls run the event loop, which brings the app in and takes the splash away.
    QCOMPARE(named(QStringLiteral("bootSplash")).size(), 1);
    QTRY_COMPARE(named(QStringLiteral("onboardingFlow")).size(), 1);
    QTRY_COMPARE(named(QStringLiteral("bootSplash")).size(), 0);
    QCOMPARE(guard.warnings(), QStringList());
}

void AppRoutingTest::freshStartShowsOnboarding()
{
    QmlWarningGuard guard;
    App app(false);
    QCOMPARE(app.view.status(), QQuickView::Ready);
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("onboardingFlow"));
    QVERIFY(app.state->account()->authMessage().isNull());
    QCOMPARE(guard.warnings(), QStringList());
}

void AppRoutingTest::restoredUserWithoutUsernameGoesToProfileSetup()
{
    QmlWarningGuard guard;
    App app(true);
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("bootSplash"));
    // The splash is looked into before the next wait, because the delayed answer replaces it with
    // another screen.
    auto *splash = app.view.rootObject()->findChild<QQuickItem *>(QStringLiteral("bootSplash"));
    QVERIFY(splash->findChild<QQuickItem *>(QStringLiteral("brandImage")));
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("profileSetupFlow"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AppRoutingTest::routesFollowTheState()
{
    QmlWarningGuard guard;
    App app(false);
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("onboardingFlow"));
    app.state->account()->setOnboardingDone(true);
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("authFlow"));
    // Listeners are notified after both the tokens and the user are in place, so that they read a
    // complete session. The username matters too: a user without one belongs in profile setup.
    app.state->session()->setTokens(TokenPair { QStringLiteral("a"), QStringLiteral("r") });
    VeluntUser user;
    user.id = QStringLiteral("u1");
    user.email = QStringLiteral("ann@example.com");
    user.username = QStringLiteral("ann");
    app.state->session()->setUser(user);
    app.state->session()->notifyListeners();
    QTRY_COMPARE(app.homeScreen(), QStringLiteral("veluntShell"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AppRoutingTest::offlineLineWhileTheServerCannotBeAsked_data()
{
    QTest::addColumn<QByteArray>("storedUser");
    QTest::addColumn<QString>("screenWhileOffline");
    QTest::newRow("user kept: the shell") << userWithUsername << "veluntShell";
    // The empty record means App stores tokens but no user, so there is nobody to show the shell
    // for and the splash stays.
    QTest::newRow("no user kept: the splash") << QByteArray() << "bootSplash";
}

void AppRoutingTest::offlineLineWhileTheServerCannotBeAsked()
{
    QFETCH(QByteArray, storedUser);
    QFETCH(QString, screenWhileOffline);
    QmlWarningGuard guard;
    // The handler holds this flag by reference; declared before the app, it outlives the server
    // that calls the handler.
    bool serverDown = true;
    App app(
        true,
        [&](const RecordedRequest &request) {
            // While the flag is set each request gets a 503, the user's record included, so the
            // session can be neither confirmed nor refused.
            if (serverDown)
                return CannedAnswer { 503, R"({"detail":"maintenance"})", {}, 0 };
            if (request.path == QLatin1String("/api/auth/me"))
                return CannedAnswer { 200, userWithUsername, {}, 0 };
            return CannedAnswer { 200, "[]", {}, 0 };
        },
        storedUser);
    QTRY_COMPARE(app.homeScreen(), screenWhileOffline);
    QTRY_VERIFY(app.offlineBanner());
    QVERIFY(QAccessible::queryAccessibleInterface(app.offlineBanner())
                ->text(QAccessible::Name)
                .contains(QLatin1String("offline, retrying")));
    auto *text = app.offlineBanner()->findChild<QQuickItem *>(QStringLiteral("offlineBannerText"));
    QCOMPARE(text->property("text").toString(), app.state->offlineNotice());
    QVERIFY(text->height() > 0);
    // The banner's panel, built once shown, keeps following the palette.
    app.state->appearance()->setPalette(Palette::moon());
    // rgb() leaves the alpha out, so the comparison is of the colour alone.
    QTRY_COMPARE(text->property("color").value<QColor>().rgb(), Palette::moon().text.rgb());

    serverDown = false;
    // The test only flips the flag; the state has to ask again by itself, hence the longer waits.
    // With a kept user the shell is already showing, so for that row the proof of recovery is the
    // banner's going.
    QTRY_COMPARE_WITH_TIMEOUT(app.homeScreen(), QStringLiteral("veluntShell"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!app.offlineBanner(), 10000);
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(AppRoutingTest)
#include "tst_app_routing.moc"
