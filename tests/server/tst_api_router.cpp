// The dev server's route table on its own: which route a request reaches when
// several patterns match it, and the start refused for a route listed twice.
#include "engine/api_router.h"
#include "engine/authenticator.h"

#include <QTest>

#include <stdexcept>

namespace {

using Method = ApiRouter::Method;

// Callers named by their token, "Bearer <user id>"; only "staff" is of level 2.
class TokenNamesCaller final : public Authenticator
{
public:
    // The token itself becomes the user id: "Bearer reader" is the caller "reader". Without a
    // bearer token it throws the 401 that the last test expects.
    AuthUser authenticate(const QByteArray &header) const override
    {
        const std::optional<QString> token = bearerToken(header);
        if (!token)
            throw ApiError(401, QStringLiteral("not_authenticated"));
        return { *token, QStringLiteral("session") };
    }
    int adminLevel(const AuthUser &caller) const override
    {
        return caller.userId == QLatin1String("staff") ? 2 : 0;
    }
};

// One handler shared by the routes of these tests, which look at the route found or the refusal
// thrown and not at an answer.
ApiReply answered(const ApiRequest &)
{
    return QJsonObject {};
}

// Fills the method and path only. The header list starts empty, and a test that needs an
// authorization header appends it.
RequestHead headOf(const char *method, const char *path)
{
    return { method, path, {}, {}, {} };
}

struct Registration
{
    Method method;
    QString pattern;
};
using Registrations = QList<Registration>;

Registration get(const char *pattern)
{
    return { Method::Get, QString::fromLatin1(pattern) };
}

Registration post(const char *pattern)
{
    return { Method::Post, QString::fromLatin1(pattern) };
}

// Registers in list order and lets an exception from add() through, so the routes after a refused
// one are not added.
void addAll(ApiRouter &router, const Registrations &routes)
{
    for (const Registration &route : routes)
        router.add(route.method, route.pattern, Access::Public, answered);
}

} // namespace

class ApiRouterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRouteListedTwiceStopsTheStartNamingIt_data();
    void aRouteListedTwiceStopsTheStartNamingIt();
    void anUploadRouteTakesItsPatternAsAnyRoute();
    void literalSegmentsWinOverPlaceholders_data();
    void literalSegmentsWinOverPlaceholders();
    void methodsStillDecideBetween404And405();
    void anAdministrationRouteNeedsALevel();

private:
    // Each router is built on this authenticator, which as a member outlives the routers local to
    // the test functions.
    TokenNamesCaller m_callers;
};

void ApiRouterTest::aRouteListedTwiceStopsTheStartNamingIt_data()
{
    QTest::addColumn<Registrations>("routes");
    QTest::addColumn<QString>("refusal"); // empty when every route is taken
    QTest::newRow("same pattern") << Registrations { get("/api/forum/topics/{}"),
        get("/api/forum/topics/{}") }
                                  << "route registered twice: GET /api/forum/topics/{}";
    // A trailing slash makes no new route, and the refusal names the spelling that came second.
    QTest::newRow("same path, other spelling") << Registrations { get("/api/books"),
        get("/api/books/") } << "route registered twice: GET /api/books/";
    QTest::newRow("same shape, other methods")
        << Registrations { get("/api/chats/{}"), post("/api/chats/{}") } << QString();
    // The three patterns can all match "/api/a/b/c", but their placeholders stand in different
    // places, so they are no duplicates of each other.
    QTest::newRow("placeholders elsewhere")
        << Registrations { get("/api/a/{}/c"), get("/api/a/b/{}"), get("/api/a/b/c") } << QString();
}

void ApiRouterTest::aRouteListedTwiceStopsTheStartNamingIt()
{
    QFETCH(Registrations, routes);
    QFETCH(QString, refusal);
    ApiRouter router(m_callers);
    try {
        addAll(router, routes);
        // Reached only when add() threw nothing, which is right just for the rows with an empty
        // refusal.
        QVERIFY2(refusal.isEmpty(), "a route listed twice was taken");
    } catch (const std::logic_error &failure) {
        // A row that expects no refusal fails here too, since the message is then compared with an
        // empty text.
        QCOMPARE(QString::fromUtf8(failure.what()), refusal);
    }
    // In the refused rows the duplicate is the last route of two, so one stays: the refusal must
    // not leave the second in the table.
    QCOMPARE(router.routes().size(), refusal.isEmpty() ? routes.size() : routes.size() - 1);
}

// Registers a pattern as an upload and then the same method and pattern as an ordinary route. The
// throw shows that both kinds share one check for duplicates.
void ApiRouterTest::anUploadRouteTakesItsPatternAsAnyRoute()
{
    ApiRouter uploads(m_callers);
    uploads.addUpload(
        Method::Post, QStringLiteral("/api/cloud/files"), Access::Public,
        [](const ApiRequest &) { return qint64(0); }, answered);
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
        uploads.add(Method::Post, QStringLiteral("/api/cloud/files"), Access::Public, answered));
}

void ApiRouterTest::literalSegmentsWinOverPlaceholders_data()
{
    QTest::addColumn<Registrations>("routes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reached");
    QTest::addColumn<QStringList>("arguments");
    const Registrations topics { get("/api/forum/topics/{}"), get("/api/forum/topics/search") };
    // The same two routes in the opposite order. Each expectation is tested with both lists, so
    // the choice cannot depend on which route was registered first.
    const Registrations reversed { topics[1], topics[0] };
    const QString search = QStringLiteral("/api/forum/topics/search");
    const QString anyTopic = QStringLiteral("/api/forum/topics/{}");
    QTest::newRow("literal after {}") << topics << search << search << QStringList();
    QTest::newRow("literal before {}") << reversed << search << search << QStringList();
    QTest::newRow("other segment, {} registered first")
        << topics << "/api/forum/topics/t1" << anyTopic << QStringList { QStringLiteral("t1") };
    QTest::newRow("other segment, {} registered last")
        << reversed << "/api/forum/topics/t1" << anyTopic << QStringList { QStringLiteral("t1") };
    // Both patterns match "/api/a/b/c". They first differ in the segment after "a", where the
    // literal "b" beats "{}", so "/api/a/b/{}" wins although the other pattern ends in a literal.
    // The argument left over is "c".
    const Registrations nested { get("/api/a/{}/c"), get("/api/a/b/{}") };
    QTest::newRow("first difference decides")
        << nested << "/api/a/b/c"
        << "/api/a/b/{}" << QStringList { QStringLiteral("c") };
    QTest::newRow("first difference decides, reversed")
        << Registrations { nested[1], nested[0] } << "/api/a/b/c"
        << "/api/a/b/{}" << QStringList { QStringLiteral("c") };
    // The path is split before it is decoded: "sea%2Frch" stays one segment, matches "{}" and
    // arrives as "sea/rch". Decoding first would give one segment too many for either pattern.
    QTest::newRow("encoded segment stays a placeholder argument")
        << topics << "/api/forum/topics/sea%2Frch" << anyTopic
        << QStringList { QStringLiteral("sea/rch") };
}

void ApiRouterTest::literalSegmentsWinOverPlaceholders()
{
    QFETCH(Registrations, routes);
    QFETCH(QString, path);
    QFETCH(QString, reached);
    QFETCH(QStringList, arguments);
    ApiRouter router(m_callers);
    addAll(router, routes);
    QStringList pathArgs;
    // Held in a variable so that the pointer from constData() stays valid while find() uses it.
    const QByteArray encodedPath = path.toLatin1();
    const ApiRouter::Route &route = router.find(headOf("GET", encodedPath.constData()), &pathArgs);
    QCOMPARE(route.pattern, reached);
    QCOMPARE(pathArgs, arguments);
}

void ApiRouterTest::methodsStillDecideBetween404And405()
{
    ApiRouter router(m_callers);
    addAll(router, { get("/api/topics/search"), post("/api/topics/{}") });
    QStringList pathArgs;
    // The literal route is a GET: a POST reaches the placeholder route of its method.
    QCOMPARE(router.find(headOf("POST", "/api/topics/search"), &pathArgs).pattern,
        QStringLiteral("/api/topics/{}"));
    QCOMPARE(pathArgs, QStringList { QStringLiteral("search") });
    // Turns the outcome of find() into a number. The 200 means only that a route was found; no
    // handler runs.
    const auto statusOf = [&](const char *method, const char *path) {
        try {
            router.find(headOf(method, path), &pathArgs);
        } catch (const ApiError &refusal) {
            return refusal.status;
        }
        return 200;
    };
    // Both patterns match this path but neither takes DELETE, hence 405 and not 404.
    QCOMPARE(statusOf("DELETE", "/api/topics/search"), 405);
    // "t1" matches only the placeholder, which is registered for POST, so the path is known and
    // the method is not.
    QCOMPARE(statusOf("GET", "/api/topics/t1"), 405);
    // One segment short of both patterns, so no method could reach a route here.
    QCOMPARE(statusOf("GET", "/api/topics"), 404);
}

void ApiRouterTest::anAdministrationRouteNeedsALevel()
{
    ApiRouter router(m_callers);
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
        router.add(Method::Get, QStringLiteral("/api/admin/x"), Access::Admin { 0 }, answered));
    // The same method and pattern as the refused call above. It would throw as a duplicate if that
    // call had left its route behind.
    router.add(Method::Get, QStringLiteral("/api/admin/x"), Access::Admin { 2 }, answered);
    QStringList pathArgs;
    const ApiRouter::Route &route = router.find(headOf("GET", "/api/admin/x"), &pathArgs);
    // Runs the access check through prepare() with the route already found. An empty argument
    // sends no authorization header at all, rather than an empty one.
    const auto statusFor = [&](const QByteArray &authorization) {
        RequestHead head = headOf("GET", "/api/admin/x");
        if (!authorization.isEmpty())
            head.headers.append({ "authorization", authorization });
        try {
            router.prepare(route, head, {});
        } catch (const ApiError &refusal) {
            return refusal.status;
        }
        return 200;
    };
    // No caller gives 401, a caller of level 0 on a route of level 2 gives 403, and level 2 is
    // just enough.
    QCOMPARE(statusFor({}), 401);
    QCOMPARE(statusFor("Bearer reader"), 403);
    QCOMPARE(statusFor("Bearer staff"), 200);
}

QTEST_MAIN(ApiRouterTest)
#include "tst_api_router.moc"
