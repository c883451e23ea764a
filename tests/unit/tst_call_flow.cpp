// The call store's flow against canned answers, where the order in which the
// server's answers arrive can be set: snapshots of a call that are older news
// by the time their media would start.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

CannedAnswer json(const QByteArray &body, int delayMs = 0)
{
    return { 200, body, { { "content-type", "application/json" } }, delayMs };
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

class CallFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSnapshotWhoseMediaIsStillStartingWhenILeaveStartsNothing();
};

// A snapshot that lists me in the call starts its media in the background;
// the ICE servers it asks for first answer only after I left and the call
// ended. The media must not start for a call that is over.
void CallFlowTest::aSnapshotWhoseMediaIsStillStartingWhenILeaveStartsNothing()
{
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
    QVERIFY(waitUntil([&] { return server.count(QStringLiteral("/api/calls/ice")) == 1; }));
    runTask(calls.leaveChatCall(QStringLiteral("chat-1"), true));
    QVERIFY(!calls.activeCallForChat(QStringLiteral("chat-1")));

    QTest::qWait(700); // the ICE answer has come and gone
    QVERIFY(!calls.callMedia()->call());
    QVERIFY(platform.rtcEngine->capturedTracks.isEmpty());
}

QTEST_MAIN(CallFlowTest)
#include "tst_call_flow.moc"
