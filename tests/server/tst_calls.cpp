/*
 * Drives the calls of a chat over HTTP against a real server process and checks who may start,
 * join, signal in, leave and end them. Requests go through one client with the token of the acting
 * account, while listeners on user and chat channels record the events that the server pushes. The
 * server and the accounts are shared by the tests, but each test makes its own chat, because a
 * chat holds one live call at a time. Within a test the order matters: a call is started, joined
 * before it is signalled in, and takes no more signals once it has ended.
 */
#include "server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

// Works for any reply whose object carries an id, here chats, calls and signals. A reply without
// one gives an empty string.
QString idOf(const Reply &reply)
{
    return reply.object().value(QStringLiteral("id")).toString();
}

// Looks a user up in a call as the server describes it. Someone who is not listed gives an empty
// object, so the values read from it compare as empty or undefined and fail the check that asked
// for them.
QJsonObject participantOf(const QJsonObject &session, const QString &userId)
{
    for (const QJsonValue &participant : session.value(QStringLiteral("participants")).toArray()) {
        if (participant.toObject().value(QStringLiteral("user_id")).toString() == userId)
            return participant.toObject();
    }
    return {};
}

QString stateOf(const QJsonObject &session, const QString &userId)
{
    return participantOf(session, userId).value(QStringLiteral("state")).toString();
}

// The camera follows the kind: on for "video", off for anything else. The invite list is left
// empty, and the other members of the chat are invited all the same, as the lifecycle test shows
// for Bob.
QJsonObject startBody(const QString &kind)
{
    return { { QStringLiteral("kind"), kind }, { QStringLiteral("audio_muted"), false },
        { QStringLiteral("video_enabled"), kind == QLatin1String("video") },
        { QStringLiteral("invite_user_ids"), QJsonArray() } };
}

// The serial travels in the payload as "n" and serves to recognise a signal when it is read back.
// A target names the one user meant to get the signal; JSON null sends it to the others in the
// call.
QJsonObject signalBody(const QString &type, const QJsonValue &target, int serial = 0)
{
    return { { QStringLiteral("signal_type"), type },
        { QStringLiteral("payload"), QJsonObject { { QStringLiteral("n"), serial } } },
        { QStringLiteral("target_user_id"), target } };
}

} // namespace

// The helpers stand in a plain private section, because Qt Test runs every private slot without
// arguments as a test. The tests share one server and three accounts, so they must not log out the
// stored sessions or rely on a chat from another test.
class CallsTest : public QObject
{
    Q_OBJECT

private:
    TestAccount newAccount(const QString &name)
    {
        return m_api.registerAccount(
            QStringLiteral("%1.%2@calls.test").arg(name).arg(++m_accounts));
    }

    // Makes a chat in one request from the members' addresses, without a token and without going
    // through invitations. Every call belongs to a chat, and membership in it decides who can see
    // the call.
    QString testChat(const QList<TestAccount> &members)
    {
        QJsonArray emails;
        for (const TestAccount &member : members)
            emails.append(member.email);
        return idOf(m_api.post(QStringLiteral("/test/chats"),
            QJsonObject { { QStringLiteral("title"), QStringLiteral("Call") },
                { QStringLiteral("member_emails"), emails } }));
    }

    // Answers the whole reply and not just the id, since several tests expect the start to be
    // refused and check the status.
    Reply start(const TestAccount &who, const QString &chatId,
        const QString &kind = QStringLiteral("audio"))
    {
        return m_api.post(
            QStringLiteral("/calls/chats/%1").arg(chatId), startBody(kind), who.accessToken);
    }

    // Posts one action on a call, such as "join", "leave" or "signal", as the given account.
    // Without a body it sends an empty object, which is enough to join.
    Reply call(const TestAccount &who, const QString &callId, const char *action,
        const QJsonObject &body = {})
    {
        return m_api.post(QStringLiteral("/calls/%1/%2").arg(callId, QLatin1String(action)), body,
            who.accessToken);
    }

    // Reads the stored signals as the given account sees them. The query is passed on as written,
    // so that tests can also send an invalid one. The underscore is needed because "signals" is a
    // macro in Qt.
    Reply signals_(const TestAccount &who, const QString &callId, const QString &query)
    {
        return m_api.get(
            QStringLiteral("/calls/%1/signals?%2").arg(callId, query), who.accessToken);
    }

    // Created in initTestCase and kept until the test object is destroyed, so the server outlives
    // every test.
    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    int m_accounts = 0;
    // Alice starts the calls in these tests, Bob is a fellow member, and Carol is an outsider
    // except where a chat explicitly includes her.
    TestAccount m_alice, m_bob, m_carol;

private slots:
    void initTestCase()
    {
        m_server
            = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
        QVERIFY(m_server->start());
        m_api.setBaseUrl(m_server->baseUrl());
        m_alice = newAccount(QStringLiteral("alice"));
        m_bob = newAccount(QStringLiteral("bob"));
        m_carol = newAccount(QStringLiteral("carol"));
        QVERIFY(!m_carol.id.isEmpty());
    }

    // Takes one video call from start to end and compares the events that reach a member, the chat
    // channel and an outsider. Requests that are refused along the way must not produce an event.
    void callLifecycleReachesMembersLive()
    {
        const QString chatId = testChat({ m_alice, m_bob });
        // The listeners are opened before the call starts, so that they record its events from the
        // first one. Carol is not in the chat; her listener is there to show that nothing leaks to
        // her.
        EventListener bobUser, chatChannel, carolUser;
        QVERIFY(
            bobUser.open(m_server->port(), QStringLiteral("user:") + m_bob.id, m_bob.accessToken));
        QVERIFY(chatChannel.open(
            m_server->port(), QStringLiteral("chat:") + chatId, m_bob.accessToken));
        QVERIFY(carolUser.open(
            m_server->port(), QStringLiteral("user:") + m_carol.id, m_carol.accessToken));

        // A chat without a call is not an error: the answer is 200 with "active" set to false.
        const Reply idle
            = m_api.get(QStringLiteral("/calls/chats/%1/active").arg(chatId), m_bob.accessToken);
        QCOMPARE(idle.status, 200);
        QCOMPARE(idle.object().value(QStringLiteral("active")), QJsonValue(false));

        // Starting a call joins the caller at once, while the other member is only invited. The
        // call therefore rings until a second person joins, and then turns active.
        const Reply started = start(m_alice, chatId, QStringLiteral("video"));
        QCOMPARE(started.status, 200);
        const QString callId = idOf(started);
        QCOMPARE(
            started.object().value(QStringLiteral("status")).toString(), QStringLiteral("ringing"));
        QCOMPARE(stateOf(started.object(), m_alice.id), QStringLiteral("joined"));
        QCOMPARE(stateOf(started.object(), m_bob.id), QStringLiteral("invited"));
        QCOMPARE(start(m_bob, chatId).status, 409); // one live call per chat

        const Reply joined = call(m_bob, callId, "join",
            { { QStringLiteral("audio_muted"), false },
                { QStringLiteral("video_enabled"), true } });
        QCOMPARE(joined.status, 200);
        QCOMPARE(
            joined.object().value(QStringLiteral("status")).toString(), QStringLiteral("active"));

        // Only the microphone is sent. The camera must keep the value from the start of the call,
        // so a member left out of the request means no change and not off.
        const Reply muted = m_api.patch(QStringLiteral("/calls/%1/state").arg(callId),
            { { QStringLiteral("audio_muted"), true } }, m_alice.accessToken);
        QCOMPARE(muted.status, 200);
        QCOMPARE(participantOf(muted.object(), m_alice.id).value(QStringLiteral("audio_muted")),
            QJsonValue(true));
        QCOMPARE(participantOf(muted.object(), m_alice.id).value(QStringLiteral("video_enabled")),
            QJsonValue(true));

        // Bob did not start this call and may not end it for everyone. The refusal must leave him
        // in the call, since the next request has him leave on his own.
        QCOMPARE(
            call(m_bob, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status, 403);
        const Reply bobLeft
            = call(m_bob, callId, "leave", { { QStringLiteral("end_for_all"), false } });
        QCOMPARE(stateOf(bobLeft.object(), m_bob.id), QStringLiteral("left"));
        // Alice is still in the call, so it goes on after Bob has left.
        QCOMPARE(bobLeft.object().value(QStringLiteral("active")), QJsonValue(true));
        const Reply ended
            = call(m_alice, callId, "leave", { { QStringLiteral("end_for_all"), true } });
        QCOMPARE(
            ended.object().value(QStringLiteral("status")).toString(), QStringLiteral("ended"));
        QCOMPARE(ended.object().value(QStringLiteral("active")), QJsonValue(false));
        // An ended call cannot be joined again; the conflict is the same status as for starting a
        // second call in a busy chat.
        QCOMPARE(call(m_bob, callId, "join").status, 409);

        // The events are read only after every listener has settled, as they arrive separately
        // from the HTTP replies. For Carol this matters most, because an empty list proves nothing
        // while events may still be on their way.
        QVERIFY(bobUser.settle());
        QVERIFY(chatChannel.settle());
        QVERIFY(carolUser.settle());
        QStringList types;
        for (const QJsonObject &event : bobUser.events())
            types.append(event.value(QStringLiteral("type")).toString());
        // One event for each request that succeeded, in order: the start, Bob's join, Alice's
        // mute, Bob's departure and the end. The second start, Bob's attempt to end the call and
        // his late join were refused and add nothing.
        QCOMPARE(types,
            QStringList({ QStringLiteral("call.invited"), QStringLiteral("call.updated"),
                QStringLiteral("call.updated"), QStringLiteral("call.updated"),
                QStringLiteral("call.ended") }));
        QCOMPARE(chatChannel.events().size(), 5);
        // The event carries both the chat and the call, so a listener on a user channel can tell
        // where it belongs.
        const QJsonObject last = bobUser.events().last();
        QCOMPARE(last.value(QStringLiteral("chat_id")).toString(), chatId);
        QCOMPARE(
            last.value(QStringLiteral("call")).toObject().value(QStringLiteral("id")).toString(),
            callId);
        QVERIFY(carolUser.events().isEmpty());
        // A new call may start once the last one ended.
        QCOMPARE(start(m_bob, chatId).status, 200);
    }

    // An outsider gets 404 for every request, the same as for a call that does not exist, and so
    // cannot learn whether the chat has a call. The 403 is kept for a member, who may know of the
    // call but has not joined it.
    void outsidersCannotTouchACall()
    {
        const QString chatId = testChat({ m_alice, m_bob });
        const QString callId = idOf(start(m_alice, chatId));
        QCOMPARE(start(m_carol, chatId).status, 404);
        QCOMPARE(
            m_api.get(QStringLiteral("/calls/chats/%1/active").arg(chatId), m_carol.accessToken)
                .status,
            404);
        QCOMPARE(call(m_carol, callId, "join").status, 404);
        QCOMPARE(
            call(m_carol, callId, "signal", signalBody(QStringLiteral("offer"), QJsonValue::Null))
                .status,
            404);
        QCOMPARE(signals_(m_carol, callId, QStringLiteral("limit=200")).status, 404);
        // The same answer as for the real call above, which is the point of the comparison.
        QCOMPARE(call(m_carol, QStringLiteral("no-such-call"), "join").status, 404);
        // With no token at all the answer is 401: a missing login is told apart from a missing
        // right.
        QCOMPARE(m_api.get(QStringLiteral("/calls/ice"), QString()).status, 401);
        // A member who has not joined may not signal.
        QCOMPARE(
            call(m_bob, callId, "signal", signalBody(QStringLiteral("offer"), QJsonValue::Null))
                .status,
            403);
        QCOMPARE(call(m_alice, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status,
            200);
    }

    // Signal payloads are held to what message blocks are: plain members only.
    void nestedSignalPayloadsAreRefusedAsNestedBlocksAre()
    {
        // Sends the same nested values once as a signal payload and once inside a message block,
        // and expects both to be refused. If one side became more lenient than the other, this
        // test would show it.
        const QString chatId = testChat({ m_alice, m_bob });
        const QString callId = idOf(start(m_alice, chatId));
        // Opens 500 objects inside one another around the number 1 and closes them again. It is
        // built as text, so the request carries exactly these bytes.
        const QByteArray deep
            = QByteArray("{\"a\":").repeated(500) + "1" + QByteArray("}").repeated(500);
        const auto post = [&](const QString &path, const QByteArray &body) {
            return m_api.send("POST", path, body, bearer(m_alice.accessToken));
        };
        const QString signalPath = QStringLiteral("/calls/%1/signal").arg(callId);
        const QString messagePath = QStringLiteral("/chats/%1/messages").arg(chatId);
        // The first value is nested 500 levels deep, the others just one level, through an object
        // and through an array. All get the same answer, so the rule is about nesting as such and
        // not about a depth limit.
        for (const QByteArray &member :
            { deep, QByteArray(R"({"a":{"b":1}})"), QByteArray(R"({"a":[1]})") }) {
            const Reply signal
                = post(signalPath, R"({"signal_type":"ping","payload":)" + member + "}");
            QCOMPARE(signal.status, 422);
            QCOMPARE(signal.detail().toString(), QStringLiteral("invalid_payload"));
            const Reply message = post(messagePath,
                R"({"plain_text":"x","blocks":[{"type":"paragraph","nested":)" + member + "}]}");
            QCOMPARE(message.status, 422);
            QCOMPARE(message.detail().toString(), QStringLiteral("invalid_blocks"));
        }
        // A number, a text and null are plain members and pass, which shows that the refusals
        // above were not caused by the rest of the request.
        QCOMPARE(
            post(signalPath, R"({"signal_type":"ping","payload":{"a":1,"b":"x","c":null}})").status,
            200);
        // Only the accepted signal is stored; the refused ones left nothing behind. Bob can read
        // it although he is invited and has not joined, whereas sending would need him to join.
        QCOMPARE(signals_(m_bob, callId, QStringLiteral("limit=200")).array().size(), 1);
        QCOMPARE(call(m_alice, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status,
            200);
    }

    // Sends signals to one person and to everyone, then compares what the listeners received live
    // with what each reader can fetch afterwards. The serials 1 to 6 identify the signals
    // throughout, and only serial 1 is meant for Bob alone.
    void signalsAreRoutedStoredAndCaughtUp()
    {
        const QString chatId = testChat({ m_alice, m_bob, m_carol });
        const QString callId = idOf(start(m_alice, chatId));
        QCOMPARE(call(m_bob, callId, "join").status, 200);
        QCOMPARE(call(m_carol, callId, "join").status, 200);
        // Opened after both have joined, so the events of the start and the joins are not
        // recorded.
        EventListener bobUser, carolUser;
        QVERIFY(
            bobUser.open(m_server->port(), QStringLiteral("user:") + m_bob.id, m_bob.accessToken));
        QVERIFY(carolUser.open(
            m_server->port(), QStringLiteral("user:") + m_carol.id, m_carol.accessToken));

        const Reply forBob
            = call(m_alice, callId, "signal", signalBody(QStringLiteral("offer"), m_bob.id, 1));
        QCOMPARE(forBob.status, 200);
        QCOMPARE(forBob.object().value(QStringLiteral("sender_id")).toString(), m_alice.id);
        QCOMPARE(forBob.object()
                     .value(QStringLiteral("payload"))
                     .toObject()
                     .value(QStringLiteral("n"))
                     .toInt(),
            1);
        QCOMPARE(
            call(m_alice, callId, "signal", signalBody(QStringLiteral("ping"), QJsonValue::Null, 2))
                .status,
            200);
        // One fault per body: an empty type, a payload that is an array and not an object, and a
        // target who is not in the call.
        for (const QJsonObject &bad : { signalBody(QString(), QJsonValue::Null),
                 QJsonObject { { QStringLiteral("signal_type"), QStringLiteral("offer") },
                     { QStringLiteral("payload"), QJsonArray() } },
                 signalBody(QStringLiteral("offer"), QStringLiteral("stranger")) })
            QCOMPARE(call(m_alice, callId, "signal", bad).status, 422);
        // The payload has a valid form but holds 70000 characters, so it is refused for its size,
        // with 413 in place of 422.
        QJsonObject oversize = signalBody(QStringLiteral("offer"), QJsonValue::Null);
        oversize.insert(QStringLiteral("payload"),
            QJsonObject { { QStringLiteral("sdp"), QString(70000, QLatin1Char('x')) } });
        QCOMPARE(call(m_alice, callId, "signal", oversize).status, 413);

        QVERIFY(bobUser.settle());
        QVERIFY(carolUser.settle());
        const QList<QJsonObject> bobSignals = bobUser.ofType(QStringLiteral("call.signal"));
        // Bob gets the offer and the ping. The refused signals must not appear here, or the count
        // would be higher.
        QCOMPARE(bobSignals.size(), 2);
        QCOMPARE(bobSignals[0].value(QStringLiteral("chat_id")).toString(), chatId);
        QCOMPARE(bobSignals[0]
                     .value(QStringLiteral("signal"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
            idOf(forBob));
        QCOMPARE(carolUser.ofType(QStringLiteral("call.signal")).size(), 1); // not Bob's offer

        // Catch-up: oldest first, only what the reader may see, after the given id.
        for (int serial = 3; serial <= 6; ++serial)
            QCOMPARE(call(m_alice, callId, "signal",
                         signalBody(QStringLiteral("candidate"), QJsonValue::Null, serial))
                         .status,
                200);
        // Reduces a reply to the serials of its signals, in the order received, so that one
        // comparison checks the selection and the order together.
        auto serials = [](const Reply &reply) {
            QList<int> list;
            for (const QJsonValue &signal : reply.array())
                list.append(signal.toObject()
                                .value(QStringLiteral("payload"))
                                .toObject()
                                .value(QStringLiteral("n"))
                                .toInt());
            return list;
        };
        // Bob sees everything, Carol everything but serial 1. The filter for the reader thus
        // applies to stored signals just as it does to live events.
        QCOMPARE(serials(signals_(m_bob, callId, QStringLiteral("limit=200"))),
            QList<int>({ 1, 2, 3, 4, 5, 6 }));
        QCOMPARE(serials(signals_(m_carol, callId, QStringLiteral("limit=200"))),
            QList<int>({ 2, 3, 4, 5, 6 }));
        // Serial 1 is the id to continue from and is itself left out. Of the remaining 2 to 6 the
        // limit of 2 keeps the oldest, 2 and 3, so a reader can go on from the last id received
        // without a gap.
        const QString afterOffer = QStringLiteral("limit=2&after_id=") + idOf(forBob);
        QCOMPARE(serials(signals_(m_bob, callId, afterOffer)), QList<int>({ 2, 3 }));
        QCOMPARE(signals_(m_bob, callId, QStringLiteral("limit=zero")).status, 422);
    }

    // An ended call keeps nothing of its signals: members catching up get none,
    // and the call stays ended for every late request.
    void endedCallKeepsNoSignals()
    {
        const QString chatId = testChat({ m_alice, m_bob });
        const QString callId = idOf(start(m_alice, chatId));
        QCOMPARE(call(m_bob, callId, "join").status, 200);
        for (int serial = 1; serial <= 3; ++serial)
            QCOMPARE(call(m_alice, callId, "signal",
                         signalBody(QStringLiteral("candidate"), QJsonValue::Null, serial))
                         .status,
                200);
        // Confirms that the signals were there before the end. Without this, the empty list below
        // would also fit signals that were never stored.
        QCOMPARE(signals_(m_bob, callId, QStringLiteral("limit=200")).array().size(), 3);

        QCOMPARE(call(m_alice, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status,
            200);
        const Reply caughtUp = signals_(m_bob, callId, QStringLiteral("limit=200"));
        // Reading from an ended call still succeeds with an empty list, while sending a signal or
        // joining is refused.
        QCOMPARE(caughtUp.status, 200);
        QCOMPARE(caughtUp.array(), QJsonArray());
        QCOMPARE(call(m_bob, callId, "signal",
                     signalBody(QStringLiteral("candidate"), QJsonValue::Null, 4))
                     .detail()
                     .toString(),
            QStringLiteral("call_ended"));
        QCOMPARE(call(m_bob, callId, "join").status, 409);
        // Carol is not in this chat, and for her the ended call is still one that does not exist.
        QCOMPARE(signals_(m_carol, callId, QStringLiteral("limit=200")).status, 404);
    }

    // A session that ended can neither read a call's signals nor end it.
    void endedSessionReachesNoCall()
    {
        const QString chatId = testChat({ m_alice, m_bob });
        const QString callId = idOf(start(m_alice, chatId));
        // A copy of Alice with a token from a second login. Logging out with it ends that session
        // and leaves the one in m_alice working, which the last request of this test and other
        // tests need.
        TestAccount ended = m_alice;
        ended.accessToken = m_api.login(m_alice.email, m_alice.password)
                                .object()
                                .value(QStringLiteral("access_token"))
                                .toString();
        QCOMPARE(
            m_api.post(QStringLiteral("/auth/logout"), QJsonObject(), ended.accessToken).status,
            200);
        QCOMPARE(signals_(ended, callId, QStringLiteral("limit=200")).status, 401);
        QCOMPARE(
            call(ended, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status, 401);
        // Asked as Bob, to show that the refused request did not end the call on the server.
        const Reply active
            = m_api.get(QStringLiteral("/calls/chats/%1/active").arg(chatId), m_bob.accessToken);
        QCOMPARE(active.object().value(QStringLiteral("id")).toString(), callId);
        // The same request as the refused one, from the same user but with a live session. It
        // succeeds, so the session alone made the difference.
        QCOMPARE(call(m_alice, callId, "leave", { { QStringLiteral("end_for_all"), true } }).status,
            200);
    }
};

QTEST_GUILESS_MAIN(CallsTest)
#include "tst_calls.moc"
