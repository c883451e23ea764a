// The JSON transport against a loopback server with canned answers: answer
// decoding, errors, headers, path resolution and the token refresh rules.
#include "services/errors.h"
#include "services/velunt_api.h"
#include "support/canned_server.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// Sends requests through VeluntApi to a loopback server and checks both what arrives there and
// what the caller gets back. makeApi() connects the transport to a Recorder, which stands in for
// the session store by noting saved pairs and counting clears. runTask() drives each coroutine to
// its end and lets its exception through to the test. The later tests follow a 401 through the
// token refresh: one refresh request, the original request repeated with the new token, and the
// session dropped or kept depending on how the refresh fails.
QString compact(const QJsonValue &value)
{
    return jsonTextForm(value);
}

CannedAnswer json(int status, const QByteArray &body)
{
    return { status, body, { { "content-type", "application/json" } }, 0 };
}

// Filled by the callbacks of makeApi(). A pair set by a test through setTokenPair() is recorded
// too, so counts of saved pairs include it.
struct Recorder
{
    QList<TokenPair> saved;
    int cleared = 0;
};

// Both callbacks hold a reference to the recorder, so it must outlive the returned transport.
// Tests therefore declare the server and the recorder first.
std::unique_ptr<VeluntApi> makeApi(const CannedServer &server, Recorder &recorder)
{
    return std::make_unique<VeluntApi>(
        server.baseUrl(),
        [&recorder](QString, TokenPair pair) -> QCoro::Task<> {
            recorder.saved.append(pair);
            co_return;
        },
        [&recorder]() -> QCoro::Task<> {
            ++recorder.cleared;
            co_return;
        });
}

// Wraps lists and objects alike in a QJsonValue so that one table can compare them. The parameters
// are references kept across the wait, so the task must finish within the caller's expression, as
// it does inside runTask(). Any kind other than the two named ones becomes a getJson() call.
QCoro::Task<QJsonValue> request(VeluntApi &api, const QString &kind, const QString &path)
{
    if (kind == QLatin1String("getList"))
        co_return QJsonValue(co_await api.getList(path));
    if (kind == QLatin1String("postJson"))
        co_return QJsonValue(co_await api.postJson(path, QJsonObject {}));
    co_return QJsonValue(co_await api.getJson(path));
}

// The server's answer to a successful refresh. Handlers recognise the repeated request by its
// "Bearer new-access" header.
const QByteArray freshPair = R"({"access_token":"new-access","refresh_token":"new-refresh"})";

} // namespace

class TransportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void malformedUtf8FailsTheRequest();
    void unreachableServerRaisesTransportError();
    void requestUnderWayDiesWithTheTransport();
    void headersAndPaths();
    void deviceIdentity();
    void refreshRetriesOnceWithNewToken();
    void refreshEdgeCases_data();
    void refreshEdgeCases();
    void failedRefreshDropsTokens();
    void onlyARefusedRefreshEndsTheSession_data();
    void onlyARefusedRefreshEndsTheSession();
    void concurrentUnauthorizedShareOneRefresh();
    void refreshGateOpensWhenTheStoreFails();
    void errorTextForms();
};

void TransportTest::answers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QString>("result"); // text form of the result, when successful
    QTest::addColumn<QString>("detail"); // text form of the error detail, when failed
    QTest::addColumn<int>("retrySeconds"); // -1: none

    // An empty answer takes its shape from the call: an object for postJson(), a list for
    // getList() in the next row.
    QTest::newRow("204 empty object") << "postJson" << 204 << QByteArray() << QByteArray() << "{}"
                                      << "" << -1;
    QTest::newRow("204 empty list") << "getList" << 204 << QByteArray() << QByteArray() << "[]"
                                    << "" << -1;
    // getJson() always returns an object, so an array, a bare text or a number is placed under
    // "data".
    QTest::newRow("array as object")
        << "getJson" << 200 << QByteArray("[1,2]") << QByteArray() << R"({"data":[1,2]})"
        << "" << -1;
    QTest::newRow("array as list")
        << "getList" << 200 << QByteArray("[1,2]") << QByteArray() << "[1,2]"
        << "" << -1;
    QTest::newRow("plain text") << "getJson" << 200 << QByteArray("OK") << QByteArray()
                                << R"({"data":"OK"})"
                                << "" << -1;
    QTest::newRow("bare number") << "getJson" << 200 << QByteArray("42") << QByteArray()
                                 << R"({"data":42})"
                                 << "" << -1;
    // JSON that cannot be parsed is no error in a successful answer. The raw body is kept as text
    // under "data", just like plain text.
    QTest::newRow("broken json") << "getJson" << 200 << QByteArray("{\"a\":") << QByteArray()
                                 << R"({"data":"{\"a\":"})"
                                 << "" << -1;
    // getList() has no place for other shapes and returns an empty list, so a caller cannot tell
    // this from a list that really is empty.
    QTest::newRow("text as list") << "getList" << 200 << QByteArray("OK") << QByteArray() << "[]"
                                  << "" << -1;
    QTest::newRow("object as list")
        << "getList" << 200 << QByteArray(R"({"a":1})") << QByteArray() << "[]"
        << "" << -1;
    // A body of white space counts as empty, not as text to be kept under "data".
    QTest::newRow("blank body") << "getJson" << 200 << QByteArray(" \n ") << QByteArray() << "{}"
                                << "" << -1;
    QTest::newRow("400 text detail")
        << "getJson" << 400 << QByteArray(R"({"detail":"bad_input"})") << QByteArray() << ""
        << "bad_input" << -1;
    QTest::newRow("422 list detail")
        << "getJson" << 422 << QByteArray(R"({"detail":[{"loc":"x"}]})") << QByteArray() << ""
        << R"([{"loc":"x"}])" << -1;
    // An error page that is not JSON becomes the detail as a whole, markup included.
    QTest::newRow("500 html page")
        << "getList" << 500 << QByteArray("<html><body>Oops</body></html>") << QByteArray() << ""
        << "<html><body>Oops</body></html>" << -1;
    QTest::newRow("503 empty") << "getJson" << 503 << QByteArray() << QByteArray() << ""
                               << "null" << -1;
    // The body is valid JSON but has no detail, which gives null as for an empty body. The rest of
    // the object is not passed on.
    QTest::newRow("404 no detail member")
        << "getJson" << 404 << QByteArray(R"({"other":1})") << QByteArray() << ""
        << "null" << -1;
    QTest::newRow("429 retry seconds")
        << "postJson" << 429 << QByteArray(R"({"detail":"rate_limited"})") << QByteArray("30") << ""
        << "rate_limited" << 30;
    // The header may also hold a date by the HTTP standard. That form is not read, so the error
    // carries no waiting time.
    QTest::newRow("429 retry date") << "postJson" << 429 << QByteArray("{}")
                                    << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << ""
                                    << "null" << -1;
}

void TransportTest::answers()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QString, result);
    QFETCH(QString, detail);
    QFETCH(int, retrySeconds);

    CannedServer server([&](const RecordedRequest &) {
        CannedAnswer answer { status, body, {}, 0 };
        if (!retryAfter.isEmpty())
            answer.headers.append({ "retry-after", retryAfter });
        return answer;
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    try {
        const QJsonValue value = runTask(request(*api, call, QStringLiteral("/probe")));
        // Rows that expect an error have an empty result. Successful rows never do, since even an
        // empty answer reads "{}" or "[]", so this catches an error status taken for a success.
        QVERIFY2(!result.isEmpty(), "expected an error");
        QCOMPARE(compact(value), result);
    } catch (const VeluntApiException &error) {
        QVERIFY2(result.isEmpty(), qPrintable(error.text()));
        QCOMPARE(error.statusCode, status);
        QCOMPARE(jsonTextForm(error.detail), detail);
        // Compares presence first: -1 in the table demands that there is no value at all, not a
        // value of zero.
        QCOMPARE(error.retryAfter.has_value(), retrySeconds >= 0);
        if (error.retryAfter)
            QCOMPARE(error.retryAfter->count(), retrySeconds);
    }
}

void TransportTest::malformedUtf8FailsTheRequest()
{
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one. Broken JSON is kept as
    // text, whereas bytes that are no text at all raise a format error.
    CannedServer server([](const RecordedRequest &) { return json(200, "{\"a\":\"\xC3\x28\"}"); });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError, runTask(api->getJson(QStringLiteral("/x"))));
}

void TransportTest::unreachableServerRaisesTransportError()
{
    const quint16 closedPort = freeLoopbackPort();
    // The callbacks can stay empty, because no tokens are set and so nothing is saved or cleared.
    VeluntApi api(QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort), {}, {});
    // Caught by hand and not with the macro, so the text can be checked as well. The type differs
    // from VeluntApiException because there is no HTTP status to report.
    try {
        runTask(api.getJson(QStringLiteral("/auth/me")));
        QFAIL("expected a transport error");
    } catch (const VeluntIoError &error) {
        QVERIFY(!error.text().isEmpty());
    }
}

// Requests run on the transport's own network thread. Destroying the transport
// while one is under way stops that thread; the caller is never resumed, so it
// cannot touch a transport or a store that no longer exists.
void TransportTest::requestUnderWayDiesWithTheTransport()
{
    // Takes the request and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Recorder recorder;
    auto api = std::make_unique<VeluntApi>(
        QStringLiteral("http://127.0.0.1:%1/api").arg(silent.serverPort()), nullptr, nullptr);
    bool resumed = false;
    // The coroutine reaches api and resumed through this lambda object, so the lambda must stay
    // alive while the coroutine is suspended. A temporary lambda called in place would not do.
    auto call = [&]() -> QCoro::Task<> {
        try {
            // Errors are swallowed so that a resumption with an exception sets the flag just like
            // one with an answer.
            co_await api->getJson(QStringLiteral("/slow"));
        } catch (...) { }
        resumed = true;
    };
    call();
    // Waits until the connection has arrived. Destroying the transport earlier might hit a request
    // that had not yet left, which is not the case under test.
    QTRY_VERIFY(silent.hasPendingConnections());
    api.reset();
    // Keeps the event loop running for a while, since a wrong resumption could arrive late.
    QTest::qWait(200);
    QVERIFY(!resumed);

    // A fresh transport works as before.
    CannedServer server([](const RecordedRequest &) { return json(200, R"({"late":true})"); });
    api = makeApi(server, recorder);
    QCOMPARE(runTask(api->getJson(QStringLiteral("/slow"))).value(QStringLiteral("late")),
        QJsonValue(true));
}

void TransportTest::headersAndPaths()
{
    CannedServer server([](const RecordedRequest &) { return json(200, "{}"); });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    // This path has no leading slash and the next one has. Both must end up below /api, not at the
    // root of the server.
    runTask(api->getJson(QStringLiteral("auth/me")));
    runTask(api->getJson(QStringLiteral("/auth/me")));
    // Passes the pair to the save callback and sends no request, which the counts of three
    // requests and one saved pair confirm.
    runTask(api->setTokenPair({ QStringLiteral("access-1"), QStringLiteral("refresh-1") }));
    // The query must stay a query. If "?" were escaped as part of the path, the server would see a
    // different address.
    runTask(api->postJson(QStringLiteral("/notifications?unread_only=true&limit=20"),
        QJsonObject { { QStringLiteral("k"), QStringLiteral("v") } }));

    QCOMPARE(server.requests.size(), 3);
    const RecordedRequest &first = server.requests[0];
    QCOMPARE(first.path, QStringLiteral("/api/auth/me"));
    QCOMPARE(server.requests[1].path, QStringLiteral("/api/auth/me"));
    QCOMPARE(first.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(first.headers.value("accept"), QByteArray("application/json"));
    QVERIFY(first.headers.value("user-agent").startsWith("VeluntDesktop/"));
    QCOMPARE(first.headers.value("x-velunt-device-id"), api->deviceId().toUtf8());
    // The first request left before any token was set, so the header has to be absent altogether,
    // not present and empty.
    QVERIFY(!first.headers.contains("authorization"));

    const RecordedRequest &third = server.requests[2];
    QCOMPARE(third.method, QByteArray("POST"));
    QCOMPARE(third.path, QStringLiteral("/api/notifications?unread_only=true&limit=20"));
    QCOMPARE(third.headers.value("authorization"), QByteArray("Bearer access-1"));
    QCOMPARE(QJsonDocument::fromJson(third.body).object().value(QStringLiteral("k")).toString(),
        QStringLiteral("v"));
    QCOMPARE(recorder.saved.size(), 1);
}

void TransportTest::deviceIdentity()
{
    // Only letters, digits, "_" and "-" are allowed, so the id can go into a header without any
    // encoding.
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString first = VeluntApi::_newDeviceId();
    QVERIFY(urlSafe.match(first).hasMatch());
    QVERIFY(first != VeluntApi::_newDeviceId());

    VeluntApi api(QStringLiteral("http://127.0.0.1:1/api"), {}, {});
    QVERIFY(urlSafe.match(api.deviceId()).hasMatch());
    const QString generated = api.deviceId();
    // A blank id is ignored and the generated one stays, so a blank stored value cannot leave
    // requests without an identity. The next call shows that a real id is trimmed.
    api.setDeviceId(QStringLiteral("   "));
    QCOMPARE(api.deviceId(), generated);
    api.setDeviceId(QStringLiteral("  stored-device  "));
    QCOMPARE(api.deviceId(), QStringLiteral("stored-device"));
    // The closing slash is added by the transport. By the rules for relative URLs, "auth/me"
    // resolved against "/api" would replace "api", while against "/api/" it is appended.
    QCOMPARE(api.baseUri().path(), QStringLiteral("/api/"));
}

void TransportTest::refreshRetriesOnceWithNewToken()
{
    CannedServer server([](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh"))
            return json(200, freshPair);
        if (request.headers.value("authorization") == "Bearer new-access")
            return json(200, R"({"ok":true})");
        return json(401, R"({"detail":"token_expired"})");
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    runTask(api->setTokenPair({ QStringLiteral("old-access"), QStringLiteral("old-refresh") }));

    // One call causes three requests: /auth/me with the old token gets a 401, the refresh brings
    // the new pair, and /auth/me with the new token succeeds. The caller sees only the last
    // answer.
    const QJsonObject answer = runTask(api->getJson(QStringLiteral("/auth/me")));
    QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 1);
    const RecordedRequest &refresh = server.requests[1];
    // The whole body is compared, so the refresh may send the refresh token and nothing else.
    QCOMPARE(QJsonDocument::fromJson(refresh.body).object(),
        (QJsonObject { { QStringLiteral("refresh_token"), QStringLiteral("old-refresh") } }));
    QCOMPARE(recorder.saved.last(),
        (TokenPair { QStringLiteral("new-access"), QStringLiteral("new-refresh") }));
    QCOMPARE(api->refreshToken().value_or(QString()), QStringLiteral("new-refresh"));
    QCOMPARE(recorder.cleared, 0);
}

void TransportTest::refreshEdgeCases_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("haveRefreshToken");
    QTest::addColumn<bool>("retryStillUnauthorized");
    QTest::addColumn<int>("refreshRequests");
    QTest::addColumn<int>("clearedCalls");

    // The one request counted here is the call itself. Refreshing after its 401 would send the
    // same path again, and could go on doing so.
    QTest::newRow("401 of the refresh path is not refreshed")
        << "/auth/refresh" << true << false << 1 << 0;
    QTest::newRow("no refresh token: raised at once") << "/cloud/files" << false << false << 0 << 0;
    // The refresh succeeds but the repeated request is refused again. The error goes to the caller
    // without another refresh, and the new pair is not dropped.
    QTest::newRow("second 401 after refresh is raised") << "/cloud/files" << true << true << 1 << 0;
}

void TransportTest::refreshEdgeCases()
{
    QFETCH(QString, path);
    QFETCH(bool, haveRefreshToken);
    QFETCH(bool, retryStillUnauthorized);
    QFETCH(int, refreshRequests);
    QFETCH(int, clearedCalls);

    int unauthorizedAnswers = 0;
    CannedServer server([&](const RecordedRequest &request) {
        // The refresh works unless it is itself the path under test. In that row it has to fall
        // through to the numbered 401.
        if (request.path == QLatin1String("/api/auth/refresh")
            && path != QLatin1String("/auth/refresh"))
            return json(200, freshPair);
        ++unauthorizedAnswers;
        // Numbering the answers shows which one reaches the caller: n1 for the first request, n2
        // for the repeated one.
        return json(401, QStringLiteral(R"({"detail":"n%1"})").arg(unauthorizedAnswers).toUtf8());
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    if (haveRefreshToken)
        runTask(api->setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
    try {
        runTask(api->postJson(path, QJsonObject {}));
        QFAIL("expected 401");
    } catch (const VeluntApiException &error) {
        QCOMPARE(error.statusCode, 401);
        // The error of the retry, not the first one, reaches the caller.
        QCOMPARE(jsonTextForm(error.detail),
            retryStillUnauthorized ? QStringLiteral("n2") : QStringLiteral("n1"));
    }
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), refreshRequests);
    QCOMPARE(recorder.cleared, clearedCalls);
}

void TransportTest::failedRefreshDropsTokens()
{
    CannedServer server([](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh"))
            return json(401, R"({"detail":"invalid_refresh_token"})");
        return json(401, R"({"detail":"token_expired"})");
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    runTask(api->setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
    try {
        runTask(api->getJson(QStringLiteral("/auth/me")));
        QFAIL("expected 401");
    } catch (const VeluntApiException &error) {
        // The caller gets the reason of its own request. That the refresh was refused shows in the
        // dropped tokens instead.
        QCOMPARE(jsonTextForm(error.detail), QStringLiteral("token_expired"));
    }
    QCOMPARE(recorder.cleared, 1);
    QVERIFY(!api->accessToken());
    QVERIFY(!api->refreshToken());

    server.handler = [](const RecordedRequest &) { return json(200, "{}"); };
    runTask(api->getJson(QStringLiteral("/auth/me")));
    // The forgotten token must no longer be sent, and the next request still works without it.
    QVERIFY(!server.requests.last().headers.contains("authorization"));
}

void TransportTest::onlyARefusedRefreshEndsTheSession_data()
{
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<bool>("ended");
    // 400 and 401 mean that the server judged the refresh token and turned it down. The other rows
    // say nothing about the token, so a busy or failing server must not sign the user out.
    QTest::newRow("400 refused") << 400 << true;
    QTest::newRow("401 refused") << 401 << true;
    QTest::newRow("500 kept") << 500 << false;
    QTest::newRow("503 kept") << 503 << false;
    QTest::newRow("429 kept") << 429 << false;
}

void TransportTest::onlyARefusedRefreshEndsTheSession()
{
    QFETCH(int, refreshStatus);
    QFETCH(bool, ended);
    CannedServer server([&](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh"))
            return json(refreshStatus, R"({"detail":"from_refresh"})");
        return json(401, R"({"detail":"token_expired"})");
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    runTask(api->setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
    // Attached before the request, since the signal is sent while the request is still being
    // handled.
    QSignalSpy unavailable(api.get(), &VeluntApi::refreshUnavailable);
    try {
        runTask(api->getJson(QStringLiteral("/cloud/files")));
        QFAIL("expected an error");
    } catch (const VeluntApiException &error) {
        // A refused refresh leaves the request's own 401; any other failure of
        // the refresh is what the caller sees.
        QCOMPARE(error.statusCode, ended ? 401 : refreshStatus);
    }
    // The four checks belong together. An ended session is cleared once and both tokens are gone
    // without a signal; a kept one has both tokens, no clear and one signal.
    QCOMPARE(recorder.cleared, ended ? 1 : 0);
    QCOMPARE(api->accessToken().has_value(), !ended);
    QCOMPARE(api->refreshToken().value_or(QString()), ended ? QString() : QStringLiteral("r"));
    QCOMPARE(unavailable.count(), ended ? 0 : 1);

    // A kept session refreshes again at the next 401.
    if (!ended) {
        QVERIFY_THROWS_EXCEPTION(
            VeluntApiException, runTask(api->getJson(QStringLiteral("/books"))));
        // The first failure must not block later attempts: two requests that met a 401 have each
        // asked for a refresh.
        QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 2);
    }
}

void TransportTest::concurrentUnauthorizedShareOneRefresh()
{
    CannedServer server([](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh")) {
            CannedAnswer slow = json(200, freshPair);
            slow.delayMs = 150; // both 401s arrive while the refresh is in flight
            return slow;
        }
        if (request.headers.value("authorization") == "Bearer new-access")
            return json(200, R"({"ok":true})");
        return json(401, R"({"detail":"token_expired"})");
    });
    Recorder recorder;
    auto api = makeApi(server, recorder);
    runTask(api->setTokenPair({ QStringLiteral("old-access"), QStringLiteral("old-refresh") }));

    auto both = [&]() -> QCoro::Task<int> {
        // Both calls start when they are made, not when they are awaited. Awaiting the first
        // before making the second would run them one after the other, and no refresh would be
        // shared.
        auto first = api->getJson(QStringLiteral("/cloud/files"));
        auto second = api->getJson(QStringLiteral("/books"));
        const QJsonObject a = co_await std::move(first);
        const QJsonObject b = co_await std::move(second);
        // Adds up the two successes, so 2 means that the waiting request was repeated with the new
        // token as well.
        co_return int(a.value(QStringLiteral("ok")).toBool())
            + int(b.value(QStringLiteral("ok")).toBool());
    };
    QCOMPARE(runTask(both()), 2);
    // A second refresh would send "old-refresh" again after it had already been exchanged for a
    // new pair.
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 1);
    QCOMPARE(recorder.saved.size(), 2); // the initial pair and the one refresh
}

void TransportTest::refreshGateOpensWhenTheStoreFails()
{
    CannedServer server([](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/auth/refresh")) {
            CannedAnswer slow = json(401, R"({"detail":"invalid_refresh_token"})");
            slow.delayMs = 150; // both 401s arrive while the refresh is in flight
            return slow;
        }
        return json(401, R"({"detail":"token_expired"})");
    });
    // Dropping the session fails, as a locked keyring does.
    VeluntApi api(
        server.baseUrl(), [](QString, TokenPair) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // That way the error arrives when the task is awaited, as it would from a real store.
            throw VeluntIoError(QStringLiteral("keyring locked"));
            co_return;
        });
    runTask(api.setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));

    // Takes the path by value: the caller's temporary is gone before the coroutine ends, so a
    // reference would dangle. The error is returned as text so that both results can be collected
    // even when both fail.
    auto attempt = [&](QString path) -> QCoro::Task<QString> {
        try {
            co_await api.getJson(path);
        } catch (const std::exception &error) {
            co_return errorText(error);
        }
        co_return QString();
    };
    auto both = [&]() -> QCoro::Task<QStringList> {
        // Both attempts are under way before either is awaited, so one of them starts the refresh
        // and the other waits for its outcome.
        auto first = attempt(QStringLiteral("/cloud/files"));
        auto second = attempt(QStringLiteral("/books"));
        QStringList errors;
        errors.append(co_await std::move(first));
        errors.append(co_await std::move(second));
        co_return errors;
    };
    // The starter and the waiter both give up with the refresh's error.
    QCOMPARE(runTask(both(), std::chrono::seconds(5)),
        QStringList({ QStringLiteral("keyring locked"), QStringLiteral("keyring locked") }));
    // The waiting request takes over the failure and does not try a refresh of its own.
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 1);

    // The gate is open again: a later 401 refreshes instead of waiting forever.
    runTask(api.setTokenPair({ QStringLiteral("b"), QStringLiteral("r2") }));
    QCOMPARE(runTask(attempt(QStringLiteral("/auth/me")), std::chrono::seconds(5)),
        QStringLiteral("keyring locked"));
    // Each of the two rounds has sent exactly one refresh. The time limit on the second round
    // turns an endless wait into a failed test.
    QCOMPARE(server.count(QStringLiteral("/api/auth/refresh")), 2);
}

void TransportTest::errorTextForms()
{
    // A text detail appears without quotes, a missing one as null, and an object as compact JSON.
    // These forms reach users, for example inside the notice about the local fallback.
    QCOMPARE(VeluntApiException(400, QJsonValue(QStringLiteral("bad"))).text(),
        QStringLiteral("VeluntApiException(400, bad)"));
    QCOMPARE(VeluntApiException(503, QJsonValue()).text(),
        QStringLiteral("VeluntApiException(503, null)"));
    QCOMPARE(
        VeluntApiException(409, QJsonObject { { QStringLiteral("code"), QStringLiteral("x") } })
            .text(),
        QStringLiteral(R"(VeluntApiException(409, {"code":"x"}))"));
    QCOMPARE(
        VeluntStateError(QStringLiteral("no call")).text(), QStringLiteral("Bad state: no call"));
    // Exceptions from outside the project's own types give their what() text, without any prefix.
    QCOMPARE(errorText(std::runtime_error("boom")), QStringLiteral("boom"));
}

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
