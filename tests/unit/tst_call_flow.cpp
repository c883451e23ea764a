// The call store's flow against canned answers, where the order in which the
// server's answers arrive can be set: snapshots of a call that are older news
// by the time their media would start.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/fake_rtc_engine.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

// Answers status 200 with a JSON content type. A test passes delayMs to hold one answer back while
// later requests are answered first.
CannedAnswer json(const QByteArray &body, int delayMs = 0)
{
    return { 200, body, { { "content-type", "application/json" } }, delayMs };
}

// Only the id and the state vary. The microphone is unmuted and video is enabled in every
// participant built here.
QJsonObject participant(const QString &userId, const QString &state)
{
    return { { QStringLiteral("user_id"), userId }, { QStringLiteral("state"), state },
        { QStringLiteral("audio_muted"), false }, { QStringLiteral("video_enabled"), true } };
}

// The live call of chat-1, with me (u1) and u2 in the states given.
QJsonObject liveCall(const QString &myState, const QString &theirState = QStringLiteral("joined"))
{
    return { { QStringLiteral("id"), QStringLiteral("call-1") },
        { QStringLiteral("chat_id"), QStringLiteral("chat-1") },
        { QStringLiteral("owner_id"), QStringLiteral("u2") },
        { QStringLiteral("kind"), QStringLiteral("audio") },
        { QStringLiteral("status"), QStringLiteral("active") }, { QStringLiteral("active"), true },
        { QStringLiteral("participants"),
            QJsonArray { participant(QStringLiteral("u1"), myState),
                participant(QStringLiteral("u2"), theirState) } } };
}

QJsonObject callUpdated(const QJsonObject &call)
{
    return { { QStringLiteral("type"), QStringLiteral("call.updated") },
        { QStringLiteral("call"), call } };
}

// Builds a signal of call-1 sent by u2 to u1. Two events with the same id stand for two deliveries
// of one signal.
QJsonObject signalEvent(const QString &id, const QString &type, const QJsonObject &payload,
    const QString &chatId = QStringLiteral("chat-1"))
{
    QJsonObject event { { QStringLiteral("type"), QStringLiteral("call.signal") },
        { QStringLiteral("signal"),
            QJsonObject { { QStringLiteral("id"), id },
                { QStringLiteral("call_id"), QStringLiteral("call-1") },
                { QStringLiteral("sender_id"), QStringLiteral("u2") },
                { QStringLiteral("signal_type"), type }, { QStringLiteral("payload"), payload },
                { QStringLiteral("target_user_id"), QStringLiteral("u1") } } } };
    // An empty chatId leaves the key out altogether instead of sending an empty string.
    if (!chatId.isEmpty())
        event.insert(QStringLiteral("chat_id"), chatId);
    return event;
}

// What a call's server answers: the ICE servers, no stored signals, a stored
// copy of each signal sent, the live call for every other call request, and
// 500 "boom" for the one path that is refused.
CannedAnswer callServer(const RecordedRequest &request, const QString &refusedPath = {})
{
    // The query is cut off first, so a path with parameters still matches the refused path and the
    // suffix tests below.
    const QString path = request.path.section(QLatin1Char('?'), 0, 0);
    // This test comes first so that a refusal wins over the normal answer for the same path. The
    // default refusedPath is empty and matches no real request.
    if (path == refusedPath)
        return { 500, R"({"detail":"boom"})", { { "content-type", "application/json" } }, 0 };
    if (path == QLatin1String("/api/calls/ice"))
        return json(R"({"iceServers":[]})");
    // The two suffix tests cannot take each other's requests, because "/signals" does not end in
    // "/signal".
    if (path.endsWith(QLatin1String("/signals")))
        return json("[]");
    if (path.endsWith(QLatin1String("/signal")))
        return json(R"({"id":"sent","call_id":"call-1","sender_id":"u1"})");
    // Join, leave, state changes and the lookup of the chat's active call all end here, and each
    // gets a call in which u1 is joined.
    return json(QJsonDocument(liveCall(QStringLiteral("joined"))).toJson());
}

QJsonObject callJson(bool live)
{
    return { { QStringLiteral("id"), QStringLiteral("call-1") },
        { QStringLiteral("chat_id"), QStringLiteral("chat-1") },
        { QStringLiteral("owner_id"), QStringLiteral("u1") },
        { QStringLiteral("kind"), QStringLiteral("video") },
        { QStringLiteral("status"), live ? QStringLiteral("active") : QStringLiteral("ended") },
        { QStringLiteral("active"), live },
        { QStringLiteral("participants"),
            QJsonArray { QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") },
                { QStringLiteral("state"),
                    live ? QStringLiteral("joined") : QStringLiteral("left") },
                { QStringLiteral("audio_muted"), false },
                { QStringLiteral("video_enabled"), true } } } } };
}

} // namespace

using CallOperation = std::function<QCoro::Task<>(CallStore &)>;
// The data table stores its cells as Qt meta type values, so the function type has to be declared
// before addColumn and QFETCH can carry it. The macro specialises a global Qt template and
// therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(CallOperation)

class CallFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSnapshotWhoseMediaIsStillStartingWhenILeaveStartsNothing();
    void aRepeatedSignalIsStoredAndHandedOnOnce();
    void aCallKeepsItsNewest200Signals();
    // Qt Test runs this slot first and then runs the slot of the same name without _data once for
    // each row.
    void failedCallOperationsSayWhatFailed_data();
    void failedCallOperationsSayWhatFailed();
};

// The same signal over both channels, or again after a reconnect, counts once:
// the list holds it once and the media applies it once, while each copy still
// tells the strip and asks for the chat's call.
void CallFlowTest::aRepeatedSignalIsStoredAndHandedOnOnce()
{
    CannedServer server { [](const RecordedRequest &request) { return callServer(request); } };
    TestPlatform platform;
    const auto state = testState(platform.make(server.baseUrl()));
    QVERIFY(waitUntil([&] { return !state->restoringSession(); }));
    signInLocally(*state);
    CallStore &calls = *state->calls();
    // A snapshot with me joined is enough to start the media; no join request is made here.
    Q_EMIT calls.realtimeCallEvent(callUpdated(liveCall(QStringLiteral("joined"))));
    // The smaller id offers: my offer waits for u2's answer.
    QVERIFY(waitUntil([&] {
        // The peer appears some time after the snapshot, so the pointer is tested before its
        // connection is read.
        const PeerPtr peer = calls.callMedia()->peer(QStringLiteral("u2"));
        return peer && peer->connection->signalingState() == QStringLiteral("have-local-offer")
            && !calls.callMedia()->busy();
    }));
    // The setup may already have looked the call up, so the test measures the increase from here
    // and not the total.
    const int lookupsBefore = server.count(QStringLiteral("/api/calls/chats/chat-1/active"));

    const QJsonObject answer = signalEvent(QStringLiteral("s1"), QStringLiteral("answer"),
        { { QStringLiteral("type"), QStringLiteral("answer") },
            { QStringLiteral("sdp"), QStringLiteral("v=0 answer") } });
    // Both copies are emitted back to back, with no turn of the event loop between them, so the
    // second arrives while work begun by the first may still be pending.
    Q_EMIT calls.realtimeCallEvent(answer);
    Q_EMIT calls.realtimeCallEvent(answer);

    // The cast relies on the platform's fake engine having made the connection. The pointer is
    // borrowed from the peer and is valid only while the call keeps that peer.
    auto *connection = static_cast<FakePeerConnection *>(
        calls.callMedia()->peer(QStringLiteral("u2"))->connection.get());
    QVERIFY(
        waitUntil([&] { return connection->connectionState() == QStringLiteral("connected"); }));
    // Two more lookups for two copies: the duplicate is dropped from the list and the media, but
    // not before it has asked for the chat's call.
    QVERIFY(waitUntil([&] {
        return server.count(QStringLiteral("/api/calls/chats/chat-1/active")) == lookupsBefore + 2;
    }));
    QCOMPARE(calls.callSignalsFor(QStringLiteral("call-1")).size(), 1);
    QCOMPARE(calls.callView(QStringLiteral("chat-1")).value(QStringLiteral("signalCount")), 1);
    // A count of 2 would mean that the repeated answer had reached the connection as well.
    QCOMPARE(connection->remoteDescriptionsSet, 1);
    QCOMPARE(calls.lastCallSignalBySession().value(QStringLiteral("call-1")), QStringLiteral("s1"));
    // The second copy has to be passed over quietly. Applying an answer when no offer is open is
    // an error in WebRTC, and it would show here.
    QVERIFY(!calls.callMedia()->lastError());
}

void CallFlowTest::aCallKeepsItsNewest200Signals()
{
    CannedServer server { [](const RecordedRequest &request) { return callServer(request); } };
    TestPlatform platform;
    const auto state = testState(platform.make(server.baseUrl()));
    QVERIFY(waitUntil([&] { return !state->restoringSession(); }));
    signInLocally(*state);
    CallStore &calls = *state->calls();
    // 250 distinct ids are 50 more than the list holds, so s1 to s50 must fall out.
    for (int n = 1; n <= 250; ++n) {
        Q_EMIT calls.realtimeCallEvent(
            signalEvent(QStringLiteral("s%1").arg(n), QStringLiteral("ping"), {}, QString()));
    }
    const QList<VeluntCallSignal> kept = calls.callSignalsFor(QStringLiteral("call-1"));
    QCOMPARE(kept.size(), 200);
    // 250 - 200 = 50 signals are gone, which makes s51 the oldest one left.
    QCOMPARE(kept.first().id, QStringLiteral("s51"));
    QCOMPARE(kept.last().id, QStringLiteral("s250"));
    QCOMPARE(
        calls.lastCallSignalBySession().value(QStringLiteral("call-1")), QStringLiteral("s250"));
    // One that fell out of the list is news again; one still in it is not.
    Q_EMIT calls.realtimeCallEvent(
        signalEvent(QStringLiteral("s1"), QStringLiteral("ping"), {}, QString()));
    Q_EMIT calls.realtimeCallEvent(
        signalEvent(QStringLiteral("s250"), QStringLiteral("ping"), {}, QString()));
    // The returning s1 goes to the end and pushes out s51, so the list now runs from s52 to s1.
    // Had the repeated s250 been stored too, the list would start at s53 and end with s250.
    const QList<VeluntCallSignal> after = calls.callSignalsFor(QStringLiteral("call-1"));
    QCOMPARE(after.size(), 200);
    QCOMPARE(after.first().id, QStringLiteral("s52"));
    QCOMPARE(after.last().id, QStringLiteral("s1"));
}

// Each row refuses exactly one request and gives the full notice the user must then see. The cause
// appears in it as the exception's text, with the status and the server's detail.
void CallFlowTest::failedCallOperationsSayWhatFailed_data()
{
    using namespace Qt::StringLiterals;
    QTest::addColumn<QString>("myStateBefore"); // in the call the chat has; "" for none
    QTest::addColumn<bool>("microphone");
    // The operation takes the store as an argument because no store exists yet when the table is
    // filled.
    QTest::addColumn<CallOperation>("operation");
    QTest::addColumn<QString>("refusedPath");
    QTest::addColumn<QString>("notice");
    const QString chat = u"chat-1"_s;
    const QString boom = u"VeluntApiException(500, boom)"_s;
    const QString noMicrophone = u"Bad state: microphone_permission_denied"_s;
    // The chat id is captured by value, since the lambda is kept in the table and runs after this
    // function has returned.
    const auto join = [chat](CallStore &calls) { return calls.joinChatCall(chat); };
    QTest::newRow("join refused") << u"invited"_s << true << CallOperation(join)
                                  << u"/api/calls/call-1/join"_s << u"Join failed: "_s + boom;
    // The server accepts the join, then the missing microphone stops the media, and the leave that
    // should undo the join is refused. The notice has to carry both causes, the microphone first.
    QTest::newRow("join without media, leave refused")
        << u"invited"_s << false << CallOperation(join) << u"/api/calls/call-1/leave"_s
        << u"Join failed: "_s + noMicrophone + u"; rollback failed: "_s + boom;
    // The same double failure when the call is new: with no state given, the chat has no call
    // before the operation starts one.
    QTest::newRow("start without media, leave refused")
        << u""_s << false
        << CallOperation([chat](CallStore &calls) { return calls.startChatCall(chat, false); })
        << u"/api/calls/call-1/leave"_s
        << u"Call failed: "_s + noMicrophone + u"; rollback failed: "_s + boom;
    QTest::newRow("leave refused")
        << u"joined"_s << true
        << CallOperation([chat](CallStore &calls) { return calls.leaveChatCall(chat, false); })
        << u"/api/calls/call-1/leave"_s << u"Leave failed: "_s + boom;
    // This row and the next two refuse the same path, so only the beginning of the notice tells
    // which switch failed.
    QTest::newRow("microphone switch refused")
        << u"joined"_s << true
        << CallOperation([chat](CallStore &calls) { return calls.toggleCallAudio(chat); })
        << u"/api/calls/call-1/state"_s << u"Audio state failed: "_s + boom;
    QTest::newRow("camera switch refused")
        << u"joined"_s << true
        << CallOperation([chat](CallStore &calls) { return calls.toggleCallVideo(chat); })
        << u"/api/calls/call-1/state"_s << u"Video state failed: "_s + boom;
    QTest::newRow("screen switch refused")
        << u"joined"_s << true
        << CallOperation([chat](CallStore &calls) { return calls.toggleCallScreenShare(chat); })
        << u"/api/calls/call-1/state"_s << u"Screen state failed: "_s + boom;
    QTest::newRow("call lookup refused")
        << u""_s << true
        << CallOperation([chat](CallStore &calls) { return calls.refreshActiveCall(chat); })
        << u"/api/calls/chats/chat-1/active"_s << u"Call status unavailable: "_s + boom;
}

void CallFlowTest::failedCallOperationsSayWhatFailed()
{
    QFETCH(QString, myStateBefore);
    QFETCH(bool, microphone);
    QFETCH(CallOperation, operation);
    QFETCH(QString, refusedPath);
    QFETCH(QString, notice);
    // The path is captured by value, so the handler keeps its own copy for as long as the server
    // lives.
    CannedServer server { [refusedPath](const RecordedRequest &request) {
        return callServer(request, refusedPath);
    } };
    TestPlatform platform;
    // Set before the state is built, so that no media can start with the wrong setting.
    platform.rtcEngine->hasMicrophone = microphone;
    const auto state = testState(platform.make(server.baseUrl()));
    QVERIFY(waitUntil([&] { return !state->restoringSession(); }));
    signInLocally(*state);
    CallStore &calls = *state->calls();
    // An empty state sends no snapshot, so the store knows of no call in the chat.
    if (!myStateBefore.isEmpty()) {
        Q_EMIT calls.realtimeCallEvent(callUpdated(liveCall(myStateBefore)));
        // Media for a joined snapshot starts in the background. The operation has to wait for it
        // to settle, or it would run into a start that is still busy.
        if (myStateBefore == QLatin1String("joined"))
            QVERIFY(
                waitUntil([&] { return calls.callMedia()->call() && !calls.callMedia()->busy(); }));
    }
    // The task must end normally although a request was refused: the failure belongs in the
    // notice, and an escaping exception would fail the test.
    runTask(operation(calls));
    QCOMPARE(calls.callNotice(), notice);
    // The busy flag has to be cleared on the failure path too.
    QVERIFY(!calls.callBusy());
}

// A snapshot that lists me in the call starts its media in the background;
// the ICE servers it asks for first answer only after I left and the call
// ended. The media must not start for a call that is over.
void CallFlowTest::aSnapshotWhoseMediaIsStillStartingWhenILeaveStartsNothing()
{
    // Only the ICE answer is held back, by 400 ms. The leave is answered at once with the ended
    // call, which lets it overtake the media start.
    CannedServer server { [](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/calls/ice"))
            return json(R"({"iceServers":[]})", 400);
        if (request.path == QLatin1String("/api/calls/call-1/leave"))
            return json(QJsonDocument(callJson(false)).toJson());
        return json("[]");
    } };
    TestPlatform platform;
    const auto state = testState(platform.make(server.baseUrl()));
    QVERIFY(waitUntil([&] { return !state->restoringSession(); }));
    signInLocally(*state);
    CallStore &calls = *state->calls();

    Q_EMIT calls.realtimeCallEvent({ { QStringLiteral("type"), QStringLiteral("call.updated") },
        { QStringLiteral("call"), callJson(true) } });
    QVERIFY(calls.activeCallForChat(QStringLiteral("chat-1")));
    // Once the ICE request has arrived, the media start is waiting for its answer. Leaving before
    // that point would not exercise the late start at all.
    QVERIFY(waitUntil([&] { return server.count(QStringLiteral("/api/calls/ice")) == 1; }));
    runTask(calls.leaveChatCall(QStringLiteral("chat-1"), true));
    QVERIFY(!calls.activeCallForChat(QStringLiteral("chat-1")));

    // 700 ms outlasts the 400 ms delay by 300 ms. The wait is fixed because something that must
    // not happen gives no event to wait for.
    QTest::qWait(700); // the ICE answer has come and gone
    QVERIFY(!calls.callMedia()->call());
    // The capture list is checked as well, since a microphone or camera opened for the ended call
    // would be wrong even with no call set.
    QVERIFY(platform.rtcEngine->capturedTracks.isEmpty());
}

QTEST_MAIN(CallFlowTest)
#include "tst_call_flow.moc"
