/*
 * Checks how call sessions and call signals are decoded from JSON, and which requests CallApi
 * sends for each call action. The decoding tests feed JSON text through a small parser straight
 * into the fromJson functions and need no network. The endpoint test runs CallApi over a real
 * transport against a canned local server, which records each request for later comparison with
 * expected methods, paths and bodies. Body and query building are also tested directly through
 * static CallApi functions.
 */
#include "features/calls/call_api.h"
#include "features/calls/call_records.h"
#include "services/errors.h"
#include "support/canned_server.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON or a top-level list comes back as an empty object, not as an error. A typo in a
// test literal therefore shows up as default values in the decoded record.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Shared by the decoding test and by the canned server's fallback answer. It deliberately holds an
// explicit null, a participant with only a user id, and a list element that is not an object, so
// changing it affects both tests.
const QByteArray sessionJson = R"({"id":"c1","chat_id":"ch","owner_id":"u1","kind":"video",
    "status":"active","active":true,"encrypted":null,"started_at":"x",
    "participants":[{"user_id":"u1","state":"joined","audio_muted":true,"role":"owner"},
                    {"user_id":"u2"}, 5]})";

CannedAnswer jsonAnswer(const QByteArray &body)
{
    return { 200, body, { { "content-type", "application/json" } } };
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table from which the
// slot of the same base name is run once per row.
class TestCallRecords : public QObject
{
    Q_OBJECT

private slots:
    void sessionDecodes();
    void defaults();
    void activeIsTrueOnlyForTheLiteral_data();
    void activeIsTrueOnlyForTheLiteral();
    void wrongTypesFail_data();
    void wrongTypesFail();
    void endpointsSendTheirRequests();
    void stateChangeSendsOnlyGivenMembers();
    void catchUpQuery_data();
    void catchUpQuery();
};

void TestCallRecords::sessionDecodes()
{
    const VeluntCallSession session = VeluntCallSession::fromJson(parse(sessionJson));
    QVERIFY(session.live());
    QCOMPARE(session.kind, QStringLiteral("video"));
    // The list has three elements, but the bare number 5 is skipped without failing the whole
    // session. The size check also guards the indexing below, because a failed QCOMPARE leaves the
    // function.
    QCOMPARE(session.participants.size(), 2);
    QVERIFY(session.participants[0].joined() && session.participants[0].audioMuted);
    // The second participant has no state member, so this is the decoder's default.
    QCOMPARE(session.participants[1].state, QStringLiteral("invited"));
    QCOMPARE(session.participantFor(QStringLiteral("u2"))->userId, QStringLiteral("u2"));
    // An absent id and an unknown id both give an empty result, so callers must test it before
    // dereferencing.
    QVERIFY(!session.participantFor(std::nullopt));
    QVERIFY(!session.participantFor(QStringLiteral("u9")));
}

void TestCallRecords::defaults()
{
    // Every member may be missing: an empty object decodes to an idle audio session and does not
    // throw.
    const VeluntCallSession session = VeluntCallSession::fromJson({});
    QCOMPARE(session.kind, QStringLiteral("audio"));
    QCOMPARE(session.status, QStringLiteral("idle"));
    QVERIFY(!session.active && session.participants.isEmpty());
    // A null payload reads as an empty object, whereas a list in the same place is rejected in
    // wrongTypesFail.
    const VeluntCallSignal signal = VeluntCallSignal::fromJson(parse(R"({"payload":null})"));
    QCOMPARE(signal.signalType, QStringLiteral("signal"));
    QVERIFY(signal.payload.isEmpty());
    QVERIFY(!signal.targetUserId);
    // The active flag alone does not make a session live; an ended status overrides it.
    QVERIFY(!VeluntCallSession::fromJson(parse(R"({"active":true,"status":"ended"})")).live());
}

// The active member is lenient: text, a number or null reads as false and does not throw. Other
// members, such as encrypted, reject a wrong type, as wrongTypesFail shows.
void TestCallRecords::activeIsTrueOnlyForTheLiteral_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("active");
    QTest::newRow("true") << QByteArray(R"({"active":true})") << true;
    QTest::newRow("text true") << QByteArray(R"({"active":"true"})") << false;
    QTest::newRow("one") << QByteArray(R"({"active":1})") << false;
    QTest::newRow("null") << QByteArray(R"({"active":null})") << false;
}

void TestCallRecords::activeIsTrueOnlyForTheLiteral()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, active);
    QCOMPARE(VeluntCallSession::fromJson(parse(json)).active, active);
}

// Each row holds one member of the wrong type, so the expected exception can come from that member
// alone. The isSignal column picks the decoder, since sessions and signals have separate ones.
void TestCallRecords::wrongTypesFail_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isSignal");
    QTest::newRow("session id number") << QByteArray(R"({"id":1})") << false;
    QTest::newRow("participants object") << QByteArray(R"({"participants":{}})") << false;
    QTest::newRow("encrypted text") << QByteArray(R"({"encrypted":"no"})") << false;
    QTest::newRow("ended_at number") << QByteArray(R"({"ended_at":1})") << false;
    // A bad member inside a participant object fails the whole session, unlike a list element that
    // is no object at all, which is dropped.
    QTest::newRow("participant muted text")
        << QByteArray(R"({"participants":[{"audio_muted":"yes"}]})") << false;
    QTest::newRow("participant role number")
        << QByteArray(R"({"participants":[{"role":1}]})") << false;
    QTest::newRow("signal payload list") << QByteArray(R"({"payload":[]})") << true;
    QTest::newRow("signal target number") << QByteArray(R"({"target_user_id":2})") << true;
    QTest::newRow("signal created_at bool") << QByteArray(R"({"created_at":true})") << true;
}

void TestCallRecords::wrongTypesFail()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isSignal);
    if (isSignal)
        QVERIFY_THROWS_EXCEPTION(VeluntFormatError, VeluntCallSignal::fromJson(parse(json)));
    else
        QVERIFY_THROWS_EXCEPTION(VeluntFormatError, VeluntCallSession::fromJson(parse(json)));
}

void TestCallRecords::endpointsSendTheirRequests()
{
    // The recorded path includes the query string, so the signals list is matched with contains,
    // while the endpoints without a query can be matched by their ending.
    CannedServer server([](const RecordedRequest &request) {
        // The trailing 3 is not an object; the size of 1 expected below shows that the list
        // decoder skips it.
        if (request.path.contains(QLatin1String("/signals")))
            return jsonAnswer(R"([{"id":"s1","call_id":"c 1"}, 3])");
        if (request.path.endsWith(QLatin1String("/signal")))
            return jsonAnswer(R"({"id":"s2","call_id":"c 1"})");
        if (request.path.endsWith(QLatin1String("/ice")))
            return jsonAnswer(R"({"iceServers":[]})");
        // Starting, joining, leaving and reading the active call all receive the same session.
        return jsonAnswer(sessionJson);
    });
    VeluntApi transport(server.baseUrl(), {}, {});
    CallApi api(transport);
    // The space here and the slash in the chat id prove that ids are percent-encoded as one path
    // segment: "c 1" becomes c%201 and "chat/1" becomes chat%2F1. An unencoded slash would address
    // a different route.
    const QString call = QStringLiteral("c 1");
    // The order of these calls must match the expected list below, since requests are compared by
    // index.
    runTask(api.activeCallForChat(QStringLiteral("chat/1")));
    runTask(api.startCall(QStringLiteral("chat/1"), QStringLiteral("video"), true));
    runTask(api.joinCall(call, false));
    runTask(api.leaveCall(call, true));
    runTask(api.sendCallSignal(
        call, { { QStringLiteral("a"), 1 } }, QStringLiteral("ping"), std::nullopt));
    QCOMPARE(runTask(api.callSignals(call, std::nullopt)).size(), 1);
    QCOMPARE(runTask(api.callIceConfig()), parse(R"({"iceServers":[]})"));

    const QList<QPair<QByteArray, const char *>> expected {
        { "GET", "/api/calls/chats/chat%2F1/active" },
        { "POST", "/api/calls/chats/chat%2F1" },
        { "POST", "/api/calls/c%201/join" },
        { "POST", "/api/calls/c%201/leave" },
        { "POST", "/api/calls/c%201/signal" },
        { "GET", "/api/calls/c%201/signals?limit=200" },
        { "GET", "/api/calls/ice" },
    };
    // Comparing the counts first keeps the indexing in the loop and in the body checks within
    // range.
    QCOMPARE(server.requests.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(server.requests[i].method, expected[i].first);
        QCOMPARE(server.requests[i].path, QString::fromLatin1(expected[i].second));
    }
    // Indexes 1 to 4 are the four POST requests; index 0 and the last two are GETs. Parsing the
    // bodies makes the comparison independent of member order and spacing.
    const QList<QJsonObject> bodies { parse(server.requests[1].body),
        parse(server.requests[2].body), parse(server.requests[3].body),
        parse(server.requests[4].body) };
    // The true passed to startCall ends up as video_enabled. Muting starts as false and the invite
    // list is sent even when empty.
    QCOMPARE(bodies[0],
        parse(R"({"kind":"video","audio_muted":false,"video_enabled":true,"invite_user_ids":[]})"));
    QCOMPARE(bodies[1], parse(R"({"audio_muted":false,"video_enabled":false})"));
    QCOMPARE(bodies[2], parse(R"({"end_for_all":true})"));
    // A missing target is sent as an explicit null, unlike a state change, which leaves absent
    // members out.
    QCOMPARE(bodies[3], parse(R"({"signal_type":"ping","payload":{"a":1},"target_user_id":null})"));
}

// The three optional values map to audio_muted, video_enabled and screen_sharing in that order. An
// unset value is omitted, but false is a real value and must be sent: otherwise unmuting, which is
// audio_muted false, could not be expressed.
void TestCallRecords::stateChangeSendsOnlyGivenMembers()
{
    QCOMPARE(CallApi::stateChangeBody({ true, {}, {} }), parse(R"({"audio_muted":true})"));
    QCOMPARE(CallApi::stateChangeBody({ false, {}, {} }), parse(R"({"audio_muted":false})"));
    QCOMPARE(CallApi::stateChangeBody({ {}, true, false }),
        parse(R"({"video_enabled":true,"screen_sharing":false})"));
    QVERIFY(CallApi::stateChangeBody({}).isEmpty());
}

// An id that is present but empty gives the same path as no id, so after_id is never sent blank.
// In the query a space becomes a plus sign, not %20 as in a path segment, and the ampersand
// becomes %26 so that it cannot begin another parameter.
void TestCallRecords::catchUpQuery_data()
{
    QTest::addColumn<std::optional<QString>>("afterId");
    QTest::addColumn<QString>("path");
    QTest::newRow("no id") << std::optional<QString>() << "/calls/c/signals?limit=200";
    QTest::newRow("empty id") << std::optional<QString>(QString()) << "/calls/c/signals?limit=200";
    QTest::newRow("plain id") << std::optional<QString>(QStringLiteral("s9"))
                              << "/calls/c/signals?limit=200&after_id=s9";
    QTest::newRow("space and ampersand") << std::optional<QString>(QStringLiteral("a b&c"))
                                         << "/calls/c/signals?limit=200&after_id=a+b%26c";
}

void TestCallRecords::catchUpQuery()
{
    QFETCH(std::optional<QString>, afterId);
    QFETCH(QString, path);
    // The path here has no /api prefix, though the recorded requests do; the prefix is added after
    // this function.
    QCOMPARE(CallApi::callSignalsPath(QStringLiteral("c"), afterId), path);
}

// Runs on a core application without a GUI, which still supplies the event handling that network
// requests need. The moc include must follow because a Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestCallRecords)
#include "tst_call_records.moc"
