// The root view: the splash while the session is restored, then the home screen
// that the state's route names; no QML warning on the way.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(VeluntPlugin)

namespace {

const QByteArray userWithoutUsername = R"({"id":"u1","email":"ann@example.com"})";

struct App
{
    CannedServer server;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::unique_ptr<VeluntState> state;
    QQuickView view;

    explicit App(bool storedSession)
    {
        server.handler = [](const RecordedRequest &request) {
            if (request.path == QLatin1String("/api/auth/me"))
                return CannedAnswer { 200, userWithoutUsername, {}, 300 };
            return CannedAnswer { 200, "[]", {}, 0 };
        };
        if (storedSession)
            store->entries = { { QStringLiteral("velunt.device_id"), QStringLiteral("d") },
                { QStringLiteral("velunt.access_token"), QStringLiteral("a") },
                { QStringLiteral("velunt.refresh_token"), QStringLiteral("r") } };
        TestPlatform platform;
        platform.store = store;
        state = std::make_unique<VeluntState>(platform.make(server.baseUrl()));
        showScreen(view, state.get(), QStringLiteral("VeluntApp.qml"), QSize(420, 820));
    }

    QString homeScreen() const
    {
        auto *home = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("home"));
        const auto children = home ? home->childItems() : QList<QQuickItem *>();
        return children.isEmpty() ? QString() : children.first()->objectName();
    }
};

} // namespace

class AppRoutingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStartShowsOnboarding();
    void restoredUserWithoutUsernameGoesToProfileSetup();
    void routesFollowTheState();
};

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

QTEST_MAIN(AppRoutingTest)
#include "tst_app_routing.moc"
