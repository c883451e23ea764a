// A real call between two clients on one velunt-devserver: GStreamer's
// webrtcbin on both sides with test sources, signals through the server and
// its realtime channels.
#include "app/velunt_state.h"
#include "features/calls/call_api.h"
#include "services/gst_rtc_engine.h"
#include "support/devserver_process.h"
#include "support/fake_rtc_engine.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

using namespace std::chrono_literals;

// A client on this device's secure store: a session kept there is restored.
std::unique_ptr<VeluntState> startedState(const QString &baseUrl, std::shared_ptr<RtcEngine> engine,
    std::shared_ptr<MemorySecureStore> secureStore)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::move(secureStore);
    platform->realtime.heartbeat = 250ms;
    platform->realtime.reconnectUnit = 100ms;
    platform->rtcEngine = std::move(engine);
    auto state = testState(platform);
    if (!waitUntil([&] { return !state->restoringSession(); }))
        qFatal("restore did not end");
    return state;
}

// The default argument is evaluated on each call, so every client gets an empty store of its own.
// Pass a store only when a later state has to find the same session, as the restart test does.
std::unique_ptr<VeluntState> signedInState(const QString &baseUrl, const QString &email,
    const QString &username, std::shared_ptr<RtcEngine> engine,
    std::shared_ptr<MemorySecureStore> secureStore = std::make_shared<MemorySecureStore>())
{
    auto state = startedState(baseUrl, std::move(engine), std::move(secureStore));
    // The user channel has to be open before a test goes on, since a client that has not opened
    // the chat hears of its calls through realtime events.
    if (!registerThroughClient(*state, email, username))
        qFatal("user channel of %s did not open", qPrintable(username));
    return state;
}

// Needs a signed-in state, as the user is dereferenced unchecked. Tests that sign a client out or
// destroy it take the id beforehand.
QString myId(VeluntState &state)
{
    return state.session()->user()->id;
}

// Answers from the viewer's own copy of the call, not from the server, so two viewers may differ
// until the events arrive. Empty when the viewer knows no call in the chat or the call does not
// list the user.
std::optional<VeluntCallParticipant> participant(
    VeluntState &viewer, const QString &chatId, VeluntState &who)
{
    const auto call = viewer.calls()->activeCallForChat(chatId);
    return call ? call->participantFor(myId(who)) : std::nullopt;
}

// The peer connection towards the other user, when there is one.
RtcPeerConnection *connectionTo(VeluntState &state, VeluntState &other)
{
    // The raw pointer is owned by the peer and may dangle once the peer goes. Use it at once;
    // tests that look at a connection later keep a weak_ptr.
    const PeerPtr peer = state.calls()->callMedia()->peer(myId(other));
    return peer ? peer->connection.get() : nullptr;
}

// Without a peer the count is 0, so a wait for frames simply goes on until one appears.
qint64 framesFrom(VeluntState &state, VeluntState &other)
{
    const PeerPtr peer = state.calls()->callMedia()->peer(myId(other));
    return peer ? peer->renderer->frameCount() : 0;
}

// Whether the newest picture state shows of other is black all over, as a
// camera switched off leaves it; the test picture always has a white ball.
bool pictureFromIsBlack(VeluntState &state, VeluntState &other)
{
    const PeerPtr peer = state.calls()->callMedia()->peer(myId(other));
    const QImage picture = peer ? peer->renderer->currentFrame() : QImage();
    if (picture.isNull())
        return false;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            if (picture.pixelColor(x, y).lightness() > 40)
                return false;
        }
    }
    return true;
}

// True when at least one video track of the local stream is enabled. It looks at the tracks
// themselves, not at the call's video flag, so it catches a camera that runs on after the flag was
// cleared.
bool cameraSending(VeluntState &state)
{
    const RtcStreamPtr stream = state.calls()->callMedia()->localStream();
    if (!stream)
        return false;
    for (const RtcTrackPtr &track : stream->videoTracks()) {
        if (track->enabled())
            return true;
    }
    return false;
}

// A join reports itself, unless a call lookup that a signal started finished
// right after it and cleared the line, as lookups do.
bool joinedNotice(VeluntState &state)
{
    // A failure text is neither empty nor the joined text, so a failed join is still caught.
    const QString notice = state.calls()->callNotice();
    return notice.isEmpty() || notice == state.session()->t(QStringLiteral("callJoined"));
}

// Covers one side only; a caller that needs the link up at both ends asks in both directions.
bool connected(VeluntState &state, VeluntState &other)
{
    RtcPeerConnection *connection = connectionTo(state, other);
    return connection && connection->connectionState() == QLatin1String("connected");
}

// The media connection state the call strip of the chat shows.
QString mediaStateShown(VeluntState &state, const QString &chatId)
{
    return state.calls()->callView(chatId).value(QStringLiteral("mediaState")).toString();
}

} // namespace

class LiveCallTest : public QObject
{
    Q_OBJECT

private:
    // Ann's client creates the chats for every test, also those between other users, so m_a must
    // be signed in for the whole run.
    QString sharedChat(const QStringList &emails)
    {
        return createServerChat(*m_a, QStringLiteral("Call room"), emails);
    }

    // Declared before the clients and so destroyed after them: the server outlives the states that
    // talk to it.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    std::unique_ptr<VeluntState> m_a;
    std::unique_ptr<VeluntState> m_b;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.output()));
        // Test sources stand in for camera and microphone, so the calls need no real devices.
        const GstCaptureSources sources = GstCaptureSources::testSources();
        m_a = signedInState(m_server.baseUrl(), QStringLiteral("ann@example.com"),
            QStringLiteral("ann"), std::make_shared<GstRtcEngine>(sources));
        m_b = signedInState(m_server.baseUrl(), QStringLiteral("bob@example.com"),
            QStringLiteral("bob"), std::make_shared<GstRtcEngine>(sources));
    }

    void videoCallBetweenTwoClients()
    {
        const QString chatId
            = sharedChat({ QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
        QVERIFY(!chatId.isEmpty());
        VeluntState &a = *m_a;
        VeluntState &b = *m_b;

        runTask(a.calls()->startChatCall(chatId, true));
        QCOMPARE(a.calls()->callNotice(), a.session()->t(QStringLiteral("videoCallStarted")));
        QVERIFY(waitUntil([&] { return b.calls()->activeCallForChat(chatId).has_value(); }));
        QCOMPARE(b.calls()->callNotice(), b.session()->t(QStringLiteral("incomingCall")));

        runTask(b.calls()->joinChatCall(chatId));
        QVERIFY2(joinedNotice(b), qPrintable(b.calls()->callNotice()));
        QVERIFY2(waitUntil([&] { return connected(a, b) && connected(b, a); }, 20s),
            "the peer connections did not connect");
        // What webrtcbin reports reaches the call strip of both.
        QCOMPARE(mediaStateShown(a, chatId), QStringLiteral("connected"));
        QCOMPARE(mediaStateShown(b, chatId), QStringLiteral("connected"));
        QVERIFY2(waitUntil([&] { return framesFrom(a, b) > 5 && framesFrom(b, a) > 5; }, 20s),
            "no remote frames arrived");

        // Mute: the server's state and the other side's view follow.
        runTask(a.calls()->toggleCallAudio(chatId));
        QVERIFY(participant(a, chatId, a)->audioMuted);
        QVERIFY(waitUntil([&] { return participant(b, chatId, a)->audioMuted; }));
        QVERIFY(!a.calls()->callMedia()->localStream()->audioTracks().first()->enabled());

        // Camera off, then on again, twice: b's picture of a turns black, then
        // moves again. Each time the camera is a new capture whose own times
        // start at zero, which the peer must not send as they are.
        for (int round = 0; round < 2; ++round) {
            runTask(a.calls()->toggleCallVideo(chatId));
            QVERIFY(!participant(a, chatId, a)->videoEnabled);
            QVERIFY(waitUntil([&] { return !participant(b, chatId, a)->videoEnabled; }));
            // Late events of the earlier changes may sync the camera back; once
            // they settled, no enabled camera track remains.
            QVERIFY(waitUntil([&] { return !cameraSending(a); }));
            QVERIFY2(waitUntil([&] { return pictureFromIsBlack(b, a); }),
                "b still shows a's last picture");
            runTask(a.calls()->toggleCallVideo(chatId));
            QVERIFY(participant(a, chatId, a)->videoEnabled);
            const qint64 before = framesFrom(b, a);
            QVERIFY2(waitUntil([&] { return framesFrom(b, a) > before + 5; }, 20s),
                qPrintable(
                    QStringLiteral("video did not resume after camera on #%1").arg(round + 1)));
        }

        // b leaves: a's peer for b goes away.
        runTask(b.calls()->leaveChatCall(chatId, false));
        QVERIFY(!b.calls()->callMedia()->call());
        QVERIFY(waitUntil([&] { return a.calls()->callMedia()->peerIds().isEmpty(); }));

        // b joins again; the owner's leave ends the call for both.
        runTask(b.calls()->joinChatCall(chatId));
        QVERIFY(waitUntil([&] { return connected(a, b); }, 20s));
        runTask(a.calls()->leaveChatCall(chatId, true));
        QVERIFY(!a.calls()->activeCallForChat(chatId));
        QVERIFY(waitUntil([&] {
            return !b.calls()->activeCallForChat(chatId) && !b.calls()->callMedia()->call();
        }));
        QVERIFY(!a.calls()->callMedia()->localStream());
    }

    // The caller's camera has run for a while when the other joins: the new
    // connection still carries its picture at once, not after as long again.
    void aLateJoinerSeesTheCallerAtOnce()
    {
        const QString chatId
            = sharedChat({ QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
        VeluntState &a = *m_a;
        VeluntState &b = *m_b;
        runTask(a.calls()->startChatCall(chatId, true));
        QVERIFY(waitUntil([&] { return b.calls()->activeCallForChat(chatId).has_value(); }));
        QTest::qWait(12000);
        runTask(b.calls()->joinChatCall(chatId));
        QVERIFY2(waitUntil([&] { return connected(b, a); }, 20s), "b did not connect");
        QVERIFY2(waitUntil([&] { return framesFrom(b, a) > 5; }, 8s),
            "the caller's picture did not reach the late joiner");
        runTask(a.calls()->leaveChatCall(chatId, true));
        QVERIFY(waitUntil([&] { return !b.calls()->callMedia()->call(); }));
    }

    void refusedCameraRollsTheStartBack()
    {
        // The camera is taken away before Carol starts the call, so the start itself runs into the
        // refusal.
        auto noCamera = std::make_shared<FakeRtcEngine>();
        noCamera->hasCamera = false;
        auto carol = signedInState(m_server.baseUrl(), QStringLiteral("carol@example.com"),
            QStringLiteral("carol"), noCamera);
        const QString chatId = sharedChat(
            { QStringLiteral("carol@example.com"), QStringLiteral("bob@example.com") });
        runTask(carol->calls()->startChatCall(chatId, true));
        QCOMPARE(carol->calls()->callNotice(),
            QStringLiteral("Call failed: Bad state: camera_permission_denied"));
        QVERIFY(!carol->calls()->activeCallForChat(chatId));
        // A busy flag left set after the failure would show a call action still running.
        QVERIFY(!carol->calls()->callBusy());
        // Left for everybody: the server has no live call in that chat.
        CallApi api(m_b->session()->api());
        // The question goes through Bob's session, so the answer is the server's and not Carol's
        // rolled-back local state.
        QVERIFY(!runTask(api.activeCallForChat(chatId)).live());
        // The start was refused before any capture was asked of the engine.
        QCOMPARE(noCamera->userMediaRequests, 0);
    }

    // Snapshots of the call reach a client over HTTP and two channels in no
    // set order. One that left the server before my switch must not turn the
    // switch back, nor make the next press flip it the wrong way.
    void aLateSnapshotDoesNotUndoMySwitches()
    {
        auto gil = signedInState(m_server.baseUrl(), QStringLiteral("gil@example.com"),
            QStringLiteral("gil"), std::make_shared<FakeRtcEngine>());
        const QString chatId
            = sharedChat({ QStringLiteral("gil@example.com"), QStringLiteral("bob@example.com") });
        runTask(gil->calls()->startChatCall(chatId, true));
        const auto call = gil->calls()->activeCallForChat(chatId);
        QVERIFY(call && participant(*gil, chatId, *gil)->videoEnabled);
        const QJsonObject before { { QStringLiteral("type"), QStringLiteral("call.updated") },
            { QStringLiteral("call"),
                QJsonObject { { QStringLiteral("active"), true },
                    { QStringLiteral("id"), call->id }, { QStringLiteral("chat_id"), chatId },
                    { QStringLiteral("owner_id"), call->ownerId },
                    { QStringLiteral("kind"), QStringLiteral("video") },
                    { QStringLiteral("status"), call->status },
                    { QStringLiteral("participants"),
                        QJsonArray { QJsonObject { { QStringLiteral("user_id"), myId(*gil) },
                            { QStringLiteral("state"), QStringLiteral("joined") },
                            { QStringLiteral("audio_muted"), false },
                            { QStringLiteral("video_enabled"), true } } } } } } };

        runTask(gil->calls()->toggleCallVideo(chatId));
        runTask(gil->calls()->toggleCallAudio(chatId));
        Q_EMIT gil->calls()->realtimeCallEvent(before);
        QTest::qWait(200); // the background sync it starts runs its course
        const auto me = participant(*gil, chatId, *gil);
        QVERIFY(!me->videoEnabled && me->audioMuted);
        QVERIFY(!cameraSending(*gil));

        runTask(gil->calls()->toggleCallVideo(chatId));
        QVERIFY(participant(*gil, chatId, *gil)->videoEnabled);
        QVERIFY(participant(*gil, chatId, *gil)->audioMuted);
        QVERIFY(cameraSending(*gil));

        // Once the call is over, its old snapshot brings back neither the call
        // nor the camera.
        runTask(gil->calls()->leaveChatCall(chatId, true));
        Q_EMIT gil->calls()->realtimeCallEvent(before);
        // The release may take a moment on a busy machine; once done, it stays.
        const auto over = [&] {
            return !gil->calls()->activeCallForChat(chatId) && !gil->calls()->callMedia()->call()
                && !cameraSending(*gil);
        };
        QVERIFY(waitUntil(over));
        QTest::qWait(200);
        QVERIFY(over());
    }

    // Leaving while others stay: a snapshot from before the leave does not
    // count me in again nor start my media.
    void aLateSnapshotDoesNotUndoMyLeave()
    {
        auto jon = signedInState(m_server.baseUrl(), QStringLiteral("jon@example.com"),
            QStringLiteral("jon"), std::make_shared<FakeRtcEngine>());
        auto kim = signedInState(m_server.baseUrl(), QStringLiteral("kim@example.com"),
            QStringLiteral("kim"), std::make_shared<FakeRtcEngine>());
        const QString chatId
            = sharedChat({ QStringLiteral("jon@example.com"), QStringLiteral("kim@example.com") });
        // Kim starts the call and so owns it, which keeps it alive when Jon leaves.
        runTask(kim->calls()->startChatCall(chatId, false));
        QVERIFY(waitUntil([&] { return jon->calls()->activeCallForChat(chatId).has_value(); }));
        runTask(jon->calls()->joinChatCall(chatId));
        const auto joined = jon->calls()->activeCallForChat(chatId);
        QVERIFY(joined && participant(*jon, chatId, *jon)->joined());
        // The list is copied while Jon is still in, so the snapshot names him as joined. It
        // carries just the id and state of each participant.
        QJsonArray participants;
        for (const VeluntCallParticipant &p : joined->participants)
            participants.append(QJsonObject {
                { QStringLiteral("user_id"), p.userId }, { QStringLiteral("state"), p.state } });
        const QJsonObject before { { QStringLiteral("type"), QStringLiteral("call.updated") },
            { QStringLiteral("call"),
                QJsonObject { { QStringLiteral("active"), true },
                    { QStringLiteral("id"), joined->id }, { QStringLiteral("chat_id"), chatId },
                    { QStringLiteral("owner_id"), joined->ownerId },
                    { QStringLiteral("status"), joined->status },
                    { QStringLiteral("participants"), participants } } } };

        runTask(jon->calls()->leaveChatCall(chatId, false));
        // Sent after the leave has finished, so the event claims a membership that Jon has just
        // given up.
        Q_EMIT jon->calls()->realtimeCallEvent(before);
        QTest::qWait(200);
        const auto me = participant(*jon, chatId, *jon);
        // Jon stays listed in the call, but no longer as joined.
        QVERIFY(me && !me->joined());
        QVERIFY(!jon->calls()->callMedia()->call() && !jon->calls()->callMedia()->localStream());

        // Joining again is mine to say, and counts.
        runTask(jon->calls()->joinChatCall(chatId));
        // Ignoring old snapshots must not block a new join: the user's own action overrides the
        // earlier leave.
        QVERIFY(participant(*jon, chatId, *jon)->joined());
        QVERIFY(jon->calls()->callMedia()->call());
        // Kim's leave ends the call for all, and Jon's media has to stop through the event alone.
        runTask(kim->calls()->leaveChatCall(chatId, true));
        QVERIFY(waitUntil([&] { return !jon->calls()->callMedia()->call(); }));
    }

    // A call that went live while the user was away shows once the chat is
    // opened; signing out ends it on this device, media included.
    void openedChatShowsItsCallAndSignOutEndsIt()
    {
        auto danEngine = std::make_shared<FakeRtcEngine>();
        auto eveEngine = std::make_shared<FakeRtcEngine>();
        auto dan = signedInState(m_server.baseUrl(), QStringLiteral("dan@example.com"),
            QStringLiteral("dan"), danEngine);
        auto eve = signedInState(m_server.baseUrl(), QStringLiteral("eve@example.com"),
            QStringLiteral("eve"), eveEngine);
        const QString chatId
            = sharedChat({ QStringLiteral("dan@example.com"), QStringLiteral("eve@example.com") });
        // Eve is signed out before the call starts, so its start event cannot reach her client.
        runTask(eve->signOut());
        runTask(dan->calls()->startChatCall(chatId, true));
        QVERIFY(dan->calls()->activeCallForChat(chatId));

        // The password has to be the one registerThroughClient gave the account.
        runTask(eve->account()->loginWithEmail(QStringLiteral("eve@example.com"), QString(),
            QStringLiteral("correct horse battery"), QString()));
        QVERIFY(eve->session()->signedIn());
        // Signing in alone does not bring the call; it is found once the chat is opened and
        // listened to.
        QVERIFY(!eve->calls()->activeCallForChat(chatId));
        eve->chats()->openChat(chatId);
        eve->chats()->listenToChat(chatId);
        QVERIFY(waitUntil([&] { return eve->calls()->activeCallForChat(chatId).has_value(); }));

        runTask(eve->calls()->joinChatCall(chatId));
        QVERIFY(eve->calls()->callMedia()->call());
        const RtcStreamPtr capture = eve->calls()->callMedia()->localStream();
        QVERIFY(capture && !capture->tracks().isEmpty());
        // These shared pointers keep the tracks alive past the sign-out, so they can be examined
        // after the controller has let go of the stream.
        const QList<RtcTrackPtr> tracks = capture->tracks();
        // Taken now, because after the sign-out the session has no user to ask.
        const QString eveId = myId(*eve);
        // Dan must first see Eve as joined. Otherwise the later check for not joined could pass on
        // her state from before the join.
        QVERIFY(waitUntil([&] {
            const auto joined = participant(*dan, chatId, *eve);
            return joined && joined->joined();
        }));
        runTask(eve->signOut());
        // Dan hears that Eve left, rather than waiting for someone who is gone.
        QVERIFY(waitUntil([&] {
            // Eve has to remain listed as someone who left; a call that vanished or dropped her
            // entry would not satisfy the wait.
            const auto call = dan->calls()->activeCallForChat(chatId);
            const auto left = call ? call->participantFor(eveId) : std::nullopt;
            return left && !left->joined();
        }));
        QVERIFY(!eve->calls()->activeCallForChat(chatId));
        QVERIFY(eve->calls()->callViews().isEmpty());
        QVERIFY(eve->calls()->callNotice().isEmpty() && !eve->calls()->callBusy());
        // The call's state is cleared when the sign-out ends, while the media may take a little
        // longer and is waited for.
        QVERIFY(waitUntil([&] { return !eve->calls()->callMedia()->call(); }));
        QVERIFY(!eve->calls()->callMedia()->localStream());
        // Dropping the stream is not enough; each track must have been stopped, or the capture
        // could go on.
        for (const RtcTrackPtr &track : tracks)
            QVERIFY(track->stopped());
    }

    // States that go away while their call negotiates: GStreamer's late
    // answers and the server's events find nothing to resume into.
    void statesDestroyedMidNegotiation()
    {
        const GstCaptureSources sources = GstCaptureSources::testSources();
        auto fay = signedInState(m_server.baseUrl(), QStringLiteral("fay@example.com"),
            QStringLiteral("fay"), std::make_shared<GstRtcEngine>(sources));
        auto gus = signedInState(m_server.baseUrl(), QStringLiteral("gus@example.com"),
            QStringLiteral("gus"), std::make_shared<GstRtcEngine>(sources));
        const QString chatId
            = sharedChat({ QStringLiteral("fay@example.com"), QStringLiteral("gus@example.com") });
        runTask(fay->calls()->startChatCall(chatId, true));
        QVERIFY(waitUntil([&] { return gus->calls()->activeCallForChat(chatId).has_value(); }));

        // The task is kept but not run to its end, so Gus's state is destroyed while the join may
        // still be under way.
        auto join = gus->calls()->joinChatCall(chatId);
        // Once the connection exists the negotiation has begun, which is the moment the test wants
        // to interrupt.
        QVERIFY(waitUntil([&] { return connectionTo(*gus, *fay) != nullptr; }));
        // A weak pointer watches the connection without keeping it alive; a shared one would
        // itself prevent the release being tested.
        const std::weak_ptr<RtcPeerConnection> gusConnection
            = gus->calls()->callMedia()->peer(myId(*fay))->connection;
        const QString gusId = myId(*gus);
        gus.reset();
        // Gives late answers and events time to arrive after the state is gone; one that resumed
        // into it could crash the test here.
        QTest::qWait(1500);
        // Another holder may keep the object a little longer, so a closed connection counts as
        // well as a destroyed one. The locked pointer keeps it alive while its state is read.
        const auto closedOrGone = [](const std::weak_ptr<RtcPeerConnection> &weak) {
            const auto connection = weak.lock();
            return !connection || connection->connectionState() == QLatin1String("closed");
        };
        QVERIFY(closedOrGone(gusConnection));

        // Fay, who still has a peer for Gus, renegotiates (camera off) and
        // goes away at once.
        VeluntCallMediaController *media = fay->calls()->callMedia();
        // Waiting for an idle controller makes the toggle start a negotiation of its own instead
        // of falling into an earlier one. The raw media pointer belongs to Fay's state and is not
        // used after the reset below.
        QVERIFY(waitUntil([&] { return media->peer(gusId) && !media->busy(); }));
        const std::weak_ptr<RtcPeerConnection> fayConnection = media->peer(gusId)->connection;
        // Again the task is left unfinished, so the state goes away in the middle of the change.
        auto toggle = fay->calls()->toggleCallVideo(chatId);
        fay.reset();
        QTest::qWait(1500);
        QVERIFY(closedOrGone(fayConnection));
    }

    // A device that went away mid-call without leaving (a crash) comes back:
    // the server still counts it in, and joining again gives both sides new
    // connections, untouched by what the call signalled to the old ones.
    void aRestartedDeviceJoinsAgain()
    {
        const GstCaptureSources sources = GstCaptureSources::testSources();
        const auto engine = std::make_shared<GstRtcEngine>(sources);
        auto hal = signedInState(m_server.baseUrl(), QStringLiteral("hal@example.com"),
            QStringLiteral("hal"), std::make_shared<GstRtcEngine>(sources));
        // The store lives outside the client, so the session survives when Ida's state is
        // destroyed.
        const auto idaStore = std::make_shared<MemorySecureStore>();
        auto ida = signedInState(m_server.baseUrl(), QStringLiteral("ida@example.com"),
            QStringLiteral("ida"), engine, idaStore);
        const QString chatId
            = sharedChat({ QStringLiteral("hal@example.com"), QStringLiteral("ida@example.com") });
        runTask(hal->calls()->startChatCall(chatId, true));
        QVERIFY(waitUntil([&] { return ida->calls()->activeCallForChat(chatId).has_value(); }));
        runTask(ida->calls()->joinChatCall(chatId));
        QVERIFY2(waitUntil([&] { return connected(*hal, *ida) && connected(*ida, *hal); }, 20s),
            "the first connections did not connect");
        const QString idaId = myId(*ida);
        // Remembers Hal's first connection, to tell later whether it was replaced.
        const std::weak_ptr<RtcPeerConnection> before
            = hal->calls()->callMedia()->peer(idaId)->connection;

        // Destroyed without a leave, as in a crash, so the server is not told that Ida has gone.
        ida.reset();
        ida = startedState(m_server.baseUrl(), engine, idaStore);
        // No login ran in the new state, so the session can only have come from the kept store.
        QVERIFY(ida->session()->signedIn());
        // Asks for the call directly, since a restarted client may have missed the events that
        // announced it.
        runTask(ida->calls()->refreshActiveCall(chatId));
        // Two meanings of joined meet here: the call still lists Ida as joined, but the view says
        // false because this device takes no part yet.
        QVERIFY(participant(*ida, chatId, *ida)->joined());
        QCOMPARE(ida->calls()->callView(chatId).value(QStringLiteral("joined")).toBool(), false);

        runTask(ida->calls()->joinChatCall(chatId));
        QVERIFY2(joinedNotice(*ida), qPrintable(ida->calls()->callNotice()));
        // If the old connection is gone, lock gives null and any new one differs from it. If it
        // still exists, the two pointers are compared, so the old peer does not pass as renewed.
        const auto renewed = [&] {
            const PeerPtr peer = hal->calls()->callMedia()->peer(idaId);
            return peer && peer->connection != before.lock();
        };
        QVERIFY2(waitUntil(
                     [&] {
                         // The old peer may already have shown more than five frames to Hal, so
                         // the count means something only together with the renewed connection.
                         return renewed() && framesFrom(*hal, *ida) > 5
                             && framesFrom(*ida, *hal) > 5;
                     },
                     20s),
            "no video over the new connections");
        // Signals left over from the first connections must not have caused an error on either
        // side.
        QVERIFY(!ida->calls()->callMedia()->lastError());
        QVERIFY(!hal->calls()->callMedia()->lastError());
        QVERIFY(ida->calls()->callView(chatId).value(QStringLiteral("joined")).toBool());
    }

    void cleanupTestCase()
    {
        // The clients are destroyed here, while the server process is still running.
        m_a.reset();
        m_b.reset();
    }
};

QTEST_MAIN(LiveCallTest)
#include "tst_live_call.moc"
