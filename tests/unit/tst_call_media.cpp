/*
 * Drives the call media controller against a fake RTC engine and checks how it negotiates,
 * captures and lets go. A Side holds one user's controller, its engine and the signals that
 * controller sent. Nothing reaches another side until a test delivers it, in bulk with exchange()
 * or one by one with take() and signalFrom(), so a test can stage collisions, repeats and late
 * arrivals. A controller must be synced with a call in which the sender has joined before it acts
 * on that sender's signals. Gates hold an offer or a capture open, so that a call can end in the
 * middle of it.
 */
#include "features/calls/call_media_controller.h"
#include "support/fake_rtc_engine.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// What a controller handed to its sender. It has no id, call or sender yet; signalFrom adds those
// on delivery.
struct SentSignal
{
    QString target;
    QString type;
    QJsonObject payload;
};

VeluntCallParticipant joined(const QString &userId)
{
    VeluntCallParticipant participant;
    participant.userId = userId;
    participant.state = QStringLiteral("joined");
    return participant;
}

// An active call in which the given users have joined. Its id is call1, the same one that
// signalFrom uses by default, so signals and session belong together.
VeluntCallSession session(
    const QStringList &joinedIds, const QString &kind = QStringLiteral("audio"))
{
    VeluntCallSession call;
    call.active = true;
    call.id = QStringLiteral("call1");
    call.chatId = QStringLiteral("chat1");
    call.status = QStringLiteral("active");
    call.kind = kind;
    for (const QString &id : joinedIds) {
        call.participants.append(joined(id));
        // The kind "video" turns the camera on for each participant; with the default kind just
        // the microphone is needed.
        call.participants.last().videoEnabled = kind == QLatin1String("video");
    }
    return call;
}

// One user's controller on a fake engine, with the signals it sent.
struct Side
{
    explicit Side(QString userId)
        : userId(std::move(userId))
    { }

    QString userId;
    // The engine has to stand before the controller, because members are built in this order and
    // the controller is created from it.
    std::shared_ptr<FakeRtcEngine> engine = std::make_shared<FakeRtcEngine>();
    VeluntCallMediaController controller { engine };
    QList<SentSignal> sent;
    // Grows with each delivery, so the signals of one side get the ids a-1, a-2 and so on, and
    // none of them looks like a repeat.
    int serial = 0;

    // Records the signal and finishes at once, without any network. The function refers to this
    // Side, which therefore has to outlive the tasks that use it.
    VeluntCallMediaController::SendSignal sender()
    {
        return [this](QString target, QString type, QJsonObject payload) -> QCoro::Task<> {
            sent.append({ target, type, payload });
            co_return;
        };
    }
    // Runs one sync to its end. Tests that need a sync to overlap with something else call
    // syncCall themselves and keep the task.
    void sync(const VeluntCallSession &call)
    {
        runTask(controller.syncCall(call, userId, {}, false, false, sender()));
    }
    FakePeerConnection *connection(int index = 0) const
    {
        // value() gives a null pointer for an index that does not exist, so the result is null
        // until a connection has been made.
        return engine->connections.value(index).get();
    }
    // Makes the signal that the receiver would get. Each call gives a new id, so to replay a
    // signal a test must deliver the same returned object again.
    VeluntCallSignal signalFrom(
        const SentSignal &sent, const QString &callId = QStringLiteral("call1"))
    {
        VeluntCallSignal signal;
        signal.id = QStringLiteral("%1-%2").arg(userId).arg(++serial);
        signal.callId = callId;
        signal.senderId = userId;
        signal.signalType = sent.type;
        signal.payload = sent.payload;
        signal.targetUserId = sent.target;
        return signal;
    }
    // Removes the signals of one type and returns them in the order they were sent. The walk goes
    // backwards so that takeAt does not shift entries still to be visited, and prepend restores
    // the order: from offer, candidate, offer it returns both offers and leaves the candidate.
    QList<SentSignal> take(const QString &type)
    {
        QList<SentSignal> matching;
        for (qsizetype i = sent.size() - 1; i >= 0; --i) {
            if (sent[i].type == type)
                matching.prepend(sent.takeAt(i));
        }
        return matching;
    }
};

// Hands everything each side sent to the other until both are quiet.
void exchange(Side &a, Side &b)
{
    // One side's delivery can make the other side send, so the loop goes on until both lists are
    // empty in the same check.
    while (!a.sent.isEmpty() || !b.sent.isEmpty()) {
        for (Side *from : { &a, &b }) {
            Side &to = from == &a ? b : a;
            // Empties the list before delivering, so that anything this side sends meanwhile waits
            // for a later turn and the batch does not change while it is walked.
            const QList<SentSignal> batch = std::exchange(from->sent, {});
            for (const SentSignal &signal : batch)
                runTask(to.controller.handleSignal(from->signalFrom(signal)));
        }
    }
}

// The number goes into the candidate text, so a test can tell which candidates survived and in
// what order.
SentSignal candidate(int n)
{
    return { QStringLiteral("b"), QStringLiteral("candidate"),
        { { QStringLiteral("candidate"), QStringLiteral("candidate:%1").arg(n) },
            { QStringLiteral("sdpMid"), QStringLiteral("0") },
            { QStringLiteral("sdpMLineIndex"), 0 } } };
}

} // namespace

class TestCallMedia : public QObject
{
    Q_OBJECT

private slots:
    void smallerIdOffersAndBothConnect();
    void glareImpoliteIgnoresAndPoliteRollsBack();
    void crossedOffersSettleWithoutAnError();
    void candidatesWaitForTheRemoteDescription();
    void signalsThatAreNotForThisCallAreDroppedSilently();
    void replayedSignalsAreProcessedOnce();
    void aSignalThatOvertookTheJoinIsHandledOnReplay();
    void concurrentSyncAndSignalShareOnePeerAndOneCapture();
    void missingPeerIsClosedOnSync();
    void refusedCaptureReleasesTheCall_data();
    void refusedCaptureReleasesTheCall();
    void videoAndScreenSwitchesReplaceTheOutgoingTrack();
    void destroyedMidOfferResumesNothing();
    void tasksQueuedForAReleasedPeerDoNotRun();
    void syncOfAReleasedCallLeavesTheNextCallAlone();
    void captureEndingAfterReleaseIsStopped();
    void iceConfigIsNormalized_data();
    void iceConfigIsNormalized();
};

void TestCallMedia::smallerIdOffersAndBothConnect()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call
        = session({ QStringLiteral("a"), QStringLiteral("b") }, QStringLiteral("video"));
    a.sync(call);
    b.sync(call);
    // The comparison of ids decides who offers: "a" is smaller than "b", so a starts and b waits.
    QCOMPARE(a.sent.first().type, QStringLiteral("offer"));
    QCOMPARE(a.sent.first().target, QStringLiteral("b"));
    QVERIFY(b.sent.isEmpty()); // the larger id never offers
    exchange(a, b);
    QCOMPARE(a.connection()->connectionState(), QStringLiteral("connected"));
    QCOMPARE(*a.connection()->signalingState(), QStringLiteral("stable"));
    QCOMPARE(*b.connection()->signalingState(), QStringLiteral("stable"));
    // b's remote description is an offer, which shows that b took the answering part.
    QCOMPARE(b.connection()->remoteDescription()->type, QStringLiteral("offer"));
    // Each side received one candidate from the other through the exchange.
    QCOMPARE(a.connection()->addedCandidates.size(), 1);
    QCOMPARE(b.connection()->addedCandidates.size(), 1);
    // Audio and camera go out on both sides; each sees the other's stream.
    QCOMPARE(a.connection()->senders.size(), 2);
    QCOMPARE(b.connection()->senders.size(), 2);
    QCOMPARE(b.controller.remoteViews().size(), 1);
    QVERIFY(b.controller.remoteViews().first()->srcObject());
    // Busy and the error are checked last, when the negotiation has settled.
    QVERIFY(!a.controller.busy() && !a.controller.lastError());
}

void TestCallMedia::glareImpoliteIgnoresAndPoliteRollsBack()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    a.sync(call);
    b.sync(call);
    // Takes a's offer out for later and drops the rest, so that any signal found below must be a
    // reaction to b's offer.
    const SentSignal offerOfA = a.take(QStringLiteral("offer")).first();
    a.sent.clear();
    // b offers too (as a client with other roles would): a, impolite, ignores it.
    b.connection()->pretendOwnOffer();
    // This offer is built by hand, because the controller of the larger id makes none of its own.
    runTask(a.controller.handleSignal(b.signalFrom({ QStringLiteral("a"), QStringLiteral("offer"),
        { { QStringLiteral("type"), QStringLiteral("offer") },
            { QStringLiteral("sdp"), QStringLiteral("v=0 b") } } })));
    QVERIFY(a.controller.peer(QStringLiteral("b"))->ignoreOffer);
    QVERIFY(a.sent.isEmpty());
    // a must stay in this state: its own offer is still open and waits for b's answer.
    QCOMPARE(*a.connection()->signalingState(), QStringLiteral("have-local-offer"));
    // …and drops b's candidates meanwhile.
    runTask(a.controller.handleSignal(b.signalFrom(candidate(7))));
    QVERIFY(a.connection()->addedCandidates.isEmpty());
    QVERIFY(a.controller.peer(QStringLiteral("b"))->pendingCandidates.isEmpty());

    // b, polite, rolls its own offer back and answers a's.
    runTask(b.controller.handleSignal(a.signalFrom(offerOfA)));
    // b holds a's description now, although it had an offer of its own open a moment ago.
    QCOMPARE(b.connection()->remoteDescription()->sdp,
        offerOfA.payload.value(QStringLiteral("sdp")).toString());
    const QList<SentSignal> answers = b.take(QStringLiteral("answer"));
    QCOMPARE(answers.size(), 1);
    // That answer completes a's offer.
    runTask(a.controller.handleSignal(b.signalFrom(answers.first())));
    // The answer closes a's open offer, and the ignore flag is cleared with it, so later offers
    // from b are not refused.
    QCOMPARE(*a.connection()->signalingState(), QStringLiteral("stable"));
    QVERIFY(!a.controller.peer(QStringLiteral("b"))->ignoreOffer);

    // Without rollback in the engine the polite side still answers.
    Side c(QStringLiteral("c"));
    c.sync(session({ QStringLiteral("a"), QStringLiteral("c") }));
    // With rollback switched off, c cannot withdraw its own offer, a's offer is refused and no
    // answer goes out. The failure is kept in lastError and not thrown, since runTask returns
    // normally here.
    c.connection()->rollbackSupported = false;
    c.connection()->pretendOwnOffer();
    SentSignal offerForC = offerOfA;
    // The target has to be changed, because an offer addressed to someone else is dropped before
    // negotiation.
    offerForC.target = QStringLiteral("c");
    runTask(c.controller.handleSignal(a.signalFrom(offerForC)));
    QVERIFY(c.controller.lastError().has_value()); // the fake refuses the offer on top
    QVERIFY(c.take(QStringLiteral("answer")).isEmpty());
}

// Two syncs close together make two offers before the first answer is back;
// the answer that comes last finds nothing to answer and is let go.
void TestCallMedia::crossedOffersSettleWithoutAnError()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    // b is synced first so that it already has a peer for a when the offers arrive.
    b.sync(call);
    a.sync(call);
    a.sync(call);
    const QList<SentSignal> offers = a.take(QStringLiteral("offer"));
    // The second sync offers again, although the first offer is still unanswered.
    QCOMPARE(offers.size(), 2);
    for (const SentSignal &offer : offers)
        runTask(b.controller.handleSignal(a.signalFrom(offer)));
    const QList<SentSignal> answers = b.take(QStringLiteral("answer"));
    // b answers each offer, since each is a new signal with its own id.
    QCOMPARE(answers.size(), 2);
    for (const SentSignal &answer : answers)
        runTask(a.controller.handleSignal(b.signalFrom(answer)));
    QCOMPARE(*a.connection()->signalingState(), QStringLiteral("stable"));
    // The first answer brings a back to stable. The second one is not applied, so the count stays
    // at one, and it must not leave an error either.
    QCOMPARE(a.connection()->remoteDescriptionsSet, 1);
    QVERIFY2(!a.controller.lastError(), qPrintable(a.controller.lastError().value_or(QString())));
}

void TestCallMedia::candidatesWaitForTheRemoteDescription()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    a.sync(call);
    b.sync(call);
    // All these arrive before any offer, so there is no remote description yet that they could be
    // added to.
    for (int n = 1; n <= 129; ++n)
        runTask(b.controller.handleSignal(a.signalFrom(candidate(n))));
    const PeerPtr peer = b.controller.peer(QStringLiteral("a"));
    // The queue holds 128 candidates. The 129th pushes out the oldest, which bounds the memory a
    // peer can use while it waits.
    QCOMPARE(peer->pendingCandidates.size(), 128);
    QVERIFY(b.connection()->addedCandidates.isEmpty());
    // The offer sets the remote description, and the queue is then handed to the connection in
    // order of arrival.
    runTask(b.controller.handleSignal(a.signalFrom(a.take(QStringLiteral("offer")).first())));
    const QList<RtcIceCandidate> added = b.connection()->addedCandidates;
    QCOMPARE(added.size(), 128);
    QCOMPARE(
        added.first().candidate, QStringLiteral("candidate:2")); // the 129th pushed out the first
    QCOMPARE(added.last().candidate, QStringLiteral("candidate:129"));
    QCOMPARE(*added.first().sdpMid, QStringLiteral("0"));
    QVERIFY(peer->pendingCandidates.isEmpty());
}

void TestCallMedia::signalsThatAreNotForThisCallAreDroppedSilently()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    b.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    const SentSignal offer { QStringLiteral("b"), QStringLiteral("offer"),
        { { QStringLiteral("sdp"), QStringLiteral("v=0") } } };
    // The spy starts after the sync, so it counts just what the four signals cause.
    QSignalSpy changes(&b.controller, &VeluntStore::changed);
    SentSignal forOther = offer;
    forOther.target = QStringLiteral("z");
    // A second side with the id b makes a signal that seems to come from b itself, as an echo
    // would.
    Side self(QStringLiteral("b"));
    SentSignal bad = offer;
    // Blanks alone count as no description, so the offer is dropped before it reaches the
    // connection.
    bad.payload.insert(QStringLiteral("sdp"), QStringLiteral("   "));
    // One signal for each reason to drop: another call, another target, the receiver's own id as
    // sender, and a blank description.
    const QList<VeluntCallSignal> dropped { a.signalFrom(offer, QStringLiteral("other-call")),
        a.signalFrom(forOther), self.signalFrom(offer), a.signalFrom(bad) };
    for (const VeluntCallSignal &signal : dropped)
        runTask(b.controller.handleSignal(signal));
    // Dropping must stay silent: no change signal that would make listeners refresh, and no
    // description set.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(b.connection()->remoteDescriptionsSet, 0);
}

void TestCallMedia::replayedSignalsAreProcessedOnce()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    b.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    a.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    // The signal is built once and delivered twice. Calling signalFrom again would give it a new
    // id, and it would no longer be a replay.
    const VeluntCallSignal offer = a.signalFrom(a.take(QStringLiteral("offer")).first());
    runTask(b.controller.handleSignal(offer));
    runTask(b.controller.handleSignal(offer));
    // The second delivery neither touches the connection nor sends another answer.
    QCOMPARE(b.connection()->remoteDescriptionsSet, 1);
    QCOMPARE(b.take(QStringLiteral("answer")).size(), 1);
}

// The offer of someone who just joined may arrive before the call's update
// that says so: dropped then, it is answered when the replay after the sync
// hands it over again, and only once.
void TestCallMedia::aSignalThatOvertookTheJoinIsHandledOnReplay()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    // In this call b is alone, so it has no peer for a when the early offer comes.
    b.sync(session({ QStringLiteral("b") }));
    a.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    const VeluntCallSignal early = a.signalFrom(a.take(QStringLiteral("offer")).first());
    runTask(b.controller.handleSignal(early));
    QVERIFY(!b.controller.peer(QStringLiteral("a")));

    b.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    // An early signal that was dropped must not be remembered as handled, or this replay would be
    // skipped and a would get no answer. Once it has been handled, the same id is ignored, as the
    // next line checks.
    runTask(b.controller.handleSignal(early));
    runTask(b.controller.handleSignal(early));
    QCOMPARE(b.engine->connections.size(), 1);
    QCOMPARE(b.connection()->remoteDescriptionsSet, 1);
    QCOMPARE(b.take(QStringLiteral("answer")).size(), 1);
}

void TestCallMedia::concurrentSyncAndSignalShareOnePeerAndOneCapture()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    a.sync(call);
    const VeluntCallSignal offer = a.signalFrom(a.take(QStringLiteral("offer")).first());
    // b's first sync, a second sync and a's offer all start before any ends.
    auto first = b.controller.syncCall(call, QStringLiteral("b"), {}, false, false, b.sender());
    // QCoro tasks start running when they are called, so the three overlap although they are
    // awaited one after another below.
    auto second = b.controller.syncCall(call, QStringLiteral("b"), {}, false, false, b.sender());
    auto signal = b.controller.handleSignal(offer);
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(signal));
    // The overlapping calls must share their work. A second peer would give two connections, and a
    // second capture would ask for the microphone twice.
    QCOMPARE(b.engine->connections.size(), 1);
    QCOMPARE(b.engine->userMediaRequests, 1);
    QCOMPARE(b.controller.peerIds(), QStringList { QStringLiteral("a") });
    QCOMPARE(b.take(QStringLiteral("answer")).size(), 1);
}

void TestCallMedia::missingPeerIsClosedOnSync()
{
    Side a(QStringLiteral("a"));
    // Makes one connection for each other participant, b's at index 0 and c's at index 1.
    a.sync(session({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    QCOMPARE(a.controller.peerIds(), QStringList({ QStringLiteral("b"), QStringLiteral("c") }));
    // b is missing from this call, so its peer is closed while c's connection goes on untouched.
    a.sync(session({ QStringLiteral("a"), QStringLiteral("c") }));
    QCOMPARE(a.controller.peerIds(), QStringList { QStringLiteral("c") });
    QVERIFY(a.connection(0)->closed);
    QVERIFY(!a.connection(1)->closed);
    // An ended session releases everything, capture included.
    VeluntCallSession ended = session({ QStringLiteral("a"), QStringLiteral("c") });
    // The status alone ends the call here: the active flag is still set and the participants are
    // still listed.
    ended.status = QStringLiteral("ended");
    // The track is fetched before the last sync, because the local stream is gone afterwards.
    const RtcTrackPtr microphone = a.controller.localStream()->audioTracks().first();
    a.sync(ended);
    QVERIFY(a.connection(1)->closed && microphone->stopped());
    QVERIFY(!a.controller.call() && !a.controller.localStream());
}

void TestCallMedia::refusedCaptureReleasesTheCall_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("error");
    // The row is named after the device that is refused; the two flags say what is available.
    QTest::newRow("camera") << true << false << "Bad state: camera_permission_denied";
    QTest::newRow("microphone") << false << true << "Bad state: microphone_permission_denied";
}

void TestCallMedia::refusedCaptureReleasesTheCall()
{
    QFETCH(bool, microphone);
    QFETCH(bool, camera);
    QFETCH(QString, error);
    Side a(QStringLiteral("a"));
    a.engine->hasMicrophone = microphone;
    a.engine->hasCamera = camera;
    VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    // The session is an audio call, so a's own camera is switched on by hand to make both devices
    // necessary.
    call.participants[0].videoEnabled = true;
    QString thrown;
    // The error is caught so that its text can be compared: the same text has to reach the caller
    // and stay in lastErrorText after the call was released.
    try {
        runTask(a.controller.syncCall(call, QStringLiteral("a"), {}, false, false, a.sender()));
    } catch (const VeluntError &failure) {
        thrown = failure.text();
    }
    QCOMPARE(thrown, error);
    QCOMPARE(a.controller.lastErrorText(), error);
    QVERIFY(!a.controller.call() && !a.controller.busy());
    // The devices are checked before any capture, so a missing camera does not first open the
    // microphone.
    QCOMPARE(a.engine->userMediaRequests, 0);
    QVERIFY(a.sent.isEmpty());
}

void TestCallMedia::videoAndScreenSwitchesReplaceTheOutgoingTrack()
{
    Side a(QStringLiteral("a")), b(QStringLiteral("b"));
    const VeluntCallSession call = session({ QStringLiteral("a"), QStringLiteral("b") });
    a.sync(call);
    b.sync(call);
    exchange(a, b);
    QCOMPARE(a.connection()->senders.size(), 1); // audio only so far

    runTask(a.controller.setVideoEnabled(true));
    QCOMPARE(a.connection()->senders.size(), 2);
    // This sender is kept for the rest of the test. The switches below must change the track on it
    // and not add another sender.
    const auto video = a.connection()->senders.last();
    QCOMPARE(video->track()->kind(), QStringLiteral("video"));
    // Adding a sender changes what is negotiated, so a new offer has to go out. Taking it also
    // clears it from the list.
    QCOMPARE(a.take(QStringLiteral("offer")).size(), 1); // renegotiated

    runTask(a.controller.setScreenSharing(true));
    // The screen takes the camera's place on the same sender.
    QCOMPARE(video->track()->id(), QStringLiteral("screen"));
    runTask(a.controller.setVideoEnabled(false));
    QCOMPARE(video->track()->id(), QStringLiteral("screen")); // sharing keeps the screen
    runTask(a.controller.setScreenSharing(false));
    QVERIFY(!video->track()); // camera off: nothing goes out
    // After sharing ends, the local view shows the local stream again.
    QCOMPARE(a.controller.localRenderer()->srcObject(), a.controller.localStream());
    QVERIFY(a.controller.localStream()->videoTracks().isEmpty());

    runTask(a.controller.setAudioMuted(true));
    // Muting disables the audio track but leaves it in the stream.
    QVERIFY(!a.controller.localStream()->audioTracks().first()->enabled());
}

void TestCallMedia::destroyedMidOfferResumesNothing()
{
    auto engine = std::make_shared<FakeRtcEngine>();
    const auto gate = std::make_shared<TaskGate>();
    engine->holdOffers = gate;
    // Held by pointer so that the test can destroy the controller while its task is still under
    // way.
    auto controller = std::make_unique<VeluntCallMediaController>(engine);
    int sent = 0;
    // Refers just to the local counter, so a late call after the controller is gone would still be
    // counted.
    const VeluntCallMediaController::SendSignal sender
        = [&sent](QString, QString, QJsonObject) -> QCoro::Task<> {
        ++sent;
        co_return;
    };
    auto sync = controller->syncCall(session({ QStringLiteral("a"), QStringLiteral("b") }),
        QStringLiteral("a"), {}, false, false, sender);
    // Waits until the engine really holds the offer; destroying the controller earlier would test
    // a different moment.
    QVERIFY(waitUntil([&] {
        return !engine->connections.isEmpty() && engine->connections.first()->heldOffers == 1;
    }));

    controller.reset();
    gate->finish(); // the offer is made after its controller is gone
    // Gives the event loop time to run whatever would wrongly resume, so the checks below mean
    // something.
    QTest::qWait(50);
    const auto connection = engine->connections.first();
    // The finished offer must be neither applied nor sent, and destroying the controller has
    // closed the connection. The engine still keeps the connection, which is why it can be
    // examined here.
    QVERIFY(!connection->localDescription());
    QCOMPARE(sent, 0);
    QVERIFY(connection->closed);
}

// A signal queued behind another one of its peer resumes only after that one
// ended, by which time the call (or the whole controller) may be gone.
void TestCallMedia::tasksQueuedForAReleasedPeerDoNotRun()
{
    Side a(QStringLiteral("a"));
    a.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    // The shared pointer keeps the peer alive after the call is released, so its queue and flag
    // can still be examined.
    const PeerPtr peer = a.controller.peer(QStringLiteral("b"));
    QVERIFY(peer && !peer->released);

    const auto hold = std::make_shared<TaskGate>();
    bool firstEnded = false;
    bool secondRan = false;
    // The helper captures nothing and takes all it needs as parameters. Those live in the
    // coroutine itself, so they are still valid when it resumes later.
    const auto enqueue
        = [](PeerPtr slot, std::function<QCoro::Task<>()> task, bool *ended) -> QCoro::Task<> {
        co_await slot->enqueue(std::move(task));
        *ended = true;
    };
    bool secondEnded = false;
    // The first task waits at the gate and keeps the peer's queue busy, so the second one has to
    // line up behind it.
    auto first = enqueue(
        peer, [hold] { return TaskGate::wait(hold); }, &firstEnded);
    auto second = enqueue(
        peer,
        [&secondRan]() -> QCoro::Task<> {
            secondRan = true;
            co_return;
        },
        &secondEnded);
    // Ending the call must not wait for the queue: the first task is still held when this returns.
    runTask(a.controller.endCall(QStringLiteral("call1")));
    QVERIFY(peer->released);
    hold->finish();
    // Both callers have to be resumed, even the one whose task was skipped; otherwise it would
    // wait for ever.
    QVERIFY(waitUntil([&] { return firstEnded && secondEnded; }));
    QVERIFY(!secondRan);
}

void TestCallMedia::syncOfAReleasedCallLeavesTheNextCallAlone()
{
    Side a(QStringLiteral("a"));
    const auto gate = std::make_shared<TaskGate>();
    a.engine->holdOffers = gate;
    // This sync stops at the held offer and is left unfinished while its call ends and the next
    // begins.
    auto first = a.controller.syncCall(session({ QStringLiteral("a"), QStringLiteral("b") }),
        QStringLiteral("a"), {}, false, false, a.sender());
    // The connection is null until the sync has made it, hence the check before its counter is
    // read.
    QVERIFY(waitUntil([&] { return a.connection() && a.connection()->heldOffers == 1; }));
    runTask(a.controller.endCall(QStringLiteral("call1")));

    // New offers are no longer held, but the first one still waits at the gate kept in this test.
    a.engine->holdOffers.reset();
    VeluntCallSession next = session({ QStringLiteral("a"), QStringLiteral("c") });
    next.id = QStringLiteral("call2");
    a.sync(next);
    QTest::qWait(20); // the new offer's candidate goes out too
    // Clears what the second call sent, so anything found later would come from the first.
    a.sent.clear();
    gate->finish();
    QString thrown;
    try {
        // The old sync fails with an error for its own caller. That error must not show up as
        // lastError of the running call, as the last check confirms.
        runTask(std::move(first));
    } catch (const VeluntError &failure) {
        thrown = failure.text();
    }
    QCOMPARE(thrown, QStringLiteral("Bad state: peer_released"));
    // Nothing of the first call reaches the second one's peers or sender.
    QVERIFY(a.sent.isEmpty());
    QCOMPARE(a.controller.call()->id, QStringLiteral("call2"));
    QCOMPARE(a.controller.peerIds(), QStringList { QStringLiteral("c") });
    // Index 1 is c's connection, made for the second call after b's at index 0.
    QVERIFY(!a.connection(1)->closed);
    QVERIFY(!a.controller.lastError());
}

void TestCallMedia::captureEndingAfterReleaseIsStopped()
{
    Side a(QStringLiteral("a"));
    // The microphone is captured here, before the gate is set, so the gate holds the camera
    // request alone.
    a.sync(session({ QStringLiteral("a"), QStringLiteral("b") }));
    const auto gate = std::make_shared<TaskGate>();
    a.engine->holdCaptures = gate;
    auto switching = a.controller.setVideoEnabled(true); // asks for the camera
    // The camera has been asked for but not handed over when the call ends.
    QVERIFY(waitUntil([&] { return a.engine->heldCaptures == 1; }));
    runTask(a.controller.endCall(QStringLiteral("call1")));

    gate->finish();
    QString thrown;
    try {
        runTask(std::move(switching));
    } catch (const VeluntError &failure) {
        thrown = failure.text();
    }
    QCOMPARE(thrown, QStringLiteral("Bad state: call_released"));
    QVERIFY(!a.controller.localStream());
    // Both tracks must be stopped, including the camera's, which arrived when the call was already
    // released. Otherwise the camera would stay on with nobody left to turn it off.
    QCOMPARE(a.engine->capturedTracks.size(), 2); // microphone, then camera
    for (const RtcTrackPtr &track : a.engine->capturedTracks)
        QVERIFY2(track->stopped(), qPrintable(track->id()));
}

void TestCallMedia::iceConfigIsNormalized_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonArray>("servers");
    const QJsonArray stun { QJsonObject { { QStringLiteral("urls"), QStringLiteral("stun:x") } } };
    // The extra key "x" must not survive: the result is compared as a whole object.
    QTest::newRow("iceServers") << QJsonObject { { QStringLiteral("iceServers"), stun },
        { QStringLiteral("x"), 1 } }
                                << stun;
    QTest::newRow("ice_servers") << QJsonObject { { QStringLiteral("ice_servers"), stun } } << stun;
    // An object where a list is expected gives an empty list, not an error.
    QTest::newRow("object") << QJsonObject { { QStringLiteral("iceServers"), QJsonObject() } }
                            << QJsonArray();
    // A null under the first key counts as missing, so the second spelling is used.
    QTest::newRow("null falls back") << QJsonObject {
        { QStringLiteral("iceServers"), QJsonValue::Null }, { QStringLiteral("ice_servers"), stun }
    } << stun;
    QTest::newRow("none") << QJsonObject() << QJsonArray();
}

void TestCallMedia::iceConfigIsNormalized()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonArray, servers);
    // Whatever the input, the result has the same two keys: the server list, possibly empty, and
    // the fixed semantics entry.
    QCOMPARE(VeluntCallMediaController::normalizeIceConfig(config),
        (QJsonObject { { QStringLiteral("iceServers"), servers },
            { QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan") } }));
}

QTEST_GUILESS_MAIN(TestCallMedia)
#include "tst_call_media.moc"
