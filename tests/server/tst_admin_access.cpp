// Every administration route the server registers, walked over loopback: a
// caller below the route's level is refused with 403, a caller without a live
// session with 401, a caller at the level gets through. The server runs in
// this process so the walk can ask its router for the routes; routes added
// later join the walk by themselves.
#include "app/dev_server.h"
#include "areas/admin/admin_levels.h"
#include "server/admin_requests.h"
#include "server/server_client.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// One administration route in the form call() sends it, with minLevel copied from the router's own
// access rule, so the walk checks the server against what it registered.
struct AdminRoute
{
    QByteArray method;
    QString path; // under the API's base, every "{}" filled
    int minLevel;

    QString name() const { return QString::fromLatin1(method) + QLatin1Char(' ') + path; }
};

// Picks the routes whose access kind is Admin and turns each pattern into a path that can be
// requested: "/api/admin/x/{}" becomes "/admin/x/walk".
QList<AdminRoute> administrationRoutes(const ApiRouter &router)
{
    QList<AdminRoute> routes;
    for (const ApiRouter::Route &route : router.routes()) {
        if (route.access.kind != Access::Kind::Admin)
            continue;
        QString path = route.pattern;
        path.replace(QStringLiteral("{}"), QStringLiteral("walk"));
        // The client's base URL already ends in "/api", so that prefix is dropped here. The first
        // four characters go unchecked, which relies on the pattern starting with "/api".
        path.remove(0, QStringLiteral("/api").size());
        routes.append({ ApiRouter::methodName(route.method), path, route.access.minLevel });
    }
    return routes;
}

} // namespace

class AdminAccessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void callersBelowTheLevelAreRefused();
    void callersWithoutALiveSessionAreRefused();
    void aChangedLevelCountsAtTheNextRequest();

private:
    TestAccount accountAtLevel(int level);
    Reply call(const AdminRoute &route, const QString &token);

    QTemporaryDir m_dataDir;
    std::unique_ptr<DevServer> m_server;
    // Runs the server's loop on m_server, so it has to be joined before the members go: destroying
    // a joinable std::thread ends the program.
    std::thread m_serving;
    ApiClient m_api;
    QList<AdminRoute> m_routes;
    int m_accounts = 0;
};

void AdminAccessTest::initTestCase()
{
    ServerOptions options;
    options.dataDir = m_dataDir.path();
    // Port 0 lets the system choose a free port; the base URL below therefore reads port() after
    // start().
    options.port = 0;
    options.testMode = true;
    options.devCodes = true;
    m_server = std::make_unique<DevServer>(options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_serving = std::thread([this] { m_server->run(); });
    m_api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server->port()));
    m_routes = administrationRoutes(m_server->router());
    // With an empty list the loops over the routes would pass without sending a request.
    QVERIFY(!m_routes.isEmpty());
}

void AdminAccessTest::cleanupTestCase()
{
    // A failed start() leaves initTestCase before the thread exists, hence the check. stop() comes
    // first, because join() waits until run() returns.
    if (m_serving.joinable()) {
        m_server->stop();
        m_serving.join();
    }
}

// Registers a fresh account and then sets its level, level 0 included. QVERIFY cannot be used in a
// function that returns a value, so a failure here only warns.
TestAccount AdminAccessTest::accountAtLevel(int level)
{
    TestAccount account
        = m_api.registerAccount(QStringLiteral("staff%1@admin.test").arg(++m_accounts));
    if (account.accessToken.isEmpty() || !AdminRequests::setAdminLevel(m_api, account.email, level))
        qWarning("no account at level %d", level);
    return account;
}

// Sends an empty JSON object with the methods that carry a body and nothing with the others.
Reply AdminAccessTest::call(const AdminRoute &route, const QString &token)
{
    const bool body = route.method == "POST" || route.method == "PUT" || route.method == "PATCH";
    return m_api.send(route.method, route.path, body ? "{}" : QByteArray(), bearer(token));
}

void AdminAccessTest::callersBelowTheLevelAreRefused()
{
    // Filled from level 0 upwards without gaps, so the index into the list is the level.
    QList<TestAccount> byLevel;
    for (int level = 0; level <= AdminLevel::incidents; ++level)
        byLevel.append(accountAtLevel(level));
    for (const AdminRoute &route : std::as_const(m_routes)) {
        // Staff of level 1 open the panel only; no administration route is theirs.
        QVERIFY2(route.minLevel > AdminLevel::staff, qPrintable(route.name()));
        for (int level = 0; level <= AdminLevel::incidents; ++level) {
            const Reply reply = call(route, byLevel[level].accessToken);
            const QString seen = QStringLiteral("%1 at level %2: %3 %4")
                                     .arg(route.name())
                                     .arg(level)
                                     .arg(reply.status)
                                     .arg(reply.detailCode());
            if (level < route.minLevel) {
                QVERIFY2(reply.status == 403, qPrintable(seen));
                QCOMPARE(reply.detail(), QJsonValue(QStringLiteral("admin_level_required")));
            } else {
                // The path's "walk" and the empty body may well earn another error, such as 404 or
                // 422. Only 401 and 403 would mean that the caller was turned away.
                QVERIFY2(reply.status != 401 && reply.status != 403, qPrintable(seen));
            }
        }
    }
}

void AdminAccessTest::callersWithoutALiveSessionAreRefused()
{
    // The account has the highest level walked here, so its refusal can only come from the ended
    // session. The logout has to answer 200 first.
    const TestAccount signedOut = accountAtLevel(AdminLevel::incidents);
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, signedOut.accessToken).status,
        200);
    for (const AdminRoute &route : std::as_const(m_routes)) {
        for (const QString &token :
            { QString(), QStringLiteral("unknown"), signedOut.accessToken }) {
            const Reply reply = call(route, token);
            QVERIFY2(reply.status == 401, qPrintable(route.name()));
            QCOMPARE(reply.detail(), QJsonValue(QStringLiteral("not_authenticated")));
        }
    }
}

// The same token is used before and after the level drops to 0, so the second answer shows the new
// level without another sign-in. The first call rules out a route that answered 403 all along.
void AdminAccessTest::aChangedLevelCountsAtTheNextRequest()
{
    const TestAccount account = accountAtLevel(AdminLevel::incidents);
    const AdminRoute &route = m_routes.first();
    QVERIFY(call(route, account.accessToken).status != 403);
    QVERIFY(AdminRequests::setAdminLevel(m_api, account.email, 0));
    QCOMPARE(call(route, account.accessToken).status, 403);
}

QTEST_MAIN(AdminAccessTest)
#include "tst_admin_access.moc"
