// What each event channel does with the frames it receives, against canned HTTP
// answers: chat summaries, notification counts, call events, message reloads,
// frames that are not JSON objects; and the channel address and headers.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

// The last field is how long the server holds the answer back: 0 here, while the test with the
// overtaken refresh puts 400 there to make one answer arrive late.
CannedAnswer json(const QByteArray &body)
{
    return { 200, body, { { "content-type", "application/json" } }, 0 };
}

// Events go in as text, the form the channel's _receive takes, so each test also passes through
// the channel's own parsing.
QString frame(const QJsonObject &event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// Each test builds its own server and state, so no counts or requests carry over. The server is
// declared first and therefore destroyed last: the state never outlives the address it talks to.
struct Fixture
{
    CannedServer server;
    std::unique_ptr<VeluntState> state;

    Fixture()
    {
        // The order of the checks matters: the summary path also starts with /api/notifications,
        // so the exact match has to come before the prefix, or the count request would get an
        // empty list.
        server.handler = [](const RecordedRequest &request) {
            if (request.path == QLatin1String("/api/notifications/summary"))
                return json(R"({"unread_count":9})");
            if (request.path.startsWith(QLatin1String("/api/notifications")))
                return json("[]");
            if (request.path == QLatin1String("/api/chats/c2/messages"))
                return json(
                    R"([{"id":"m7","chat_id":"c2","sender_id":"u2","plain_text":"fresh"}])");
            if (request.method == "POST" && request.path.endsWith(QLatin1String("/read")))
                return json(R"({"ok":true})");
            // A route not named above fails with 503, so only the canned answers can bring server
            // data into the state.
            return CannedAnswer { 503, R"({"detail":"down"})",
                { { "content-type", "application/json" } }, 0 };
        };
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = std::make_shared<MemorySecureStore>();
        state = testState(platform);
        // Restoring the session has to be over before the tokens and user below are put in, so
        // that the two do not overlap.
        waitUntil([this] { return !state->restoringSession(); });
        const TokenPair pair { QStringLiteral("a"), QStringLiteral("r") };
        runTask(state->session()->api().setTokenPair(pair));
        state->session()->setTokens(pair);
        VeluntUser me;
        me.id = QStringLiteral("u1");
        me.email = QStringLiteral("me@example.com");
        me.username = QStringLiteral("me");
        state->session()->setUser(me);
        // Known starting values for c1 that differ from what the events carry. A later count of 0
        // can then only come from the event's handling, and a preview of "old" shows that it was
        // left alone.
        state->chats()->mutableChats().update(
            state->chats()->_chatById(QStringLiteral("c1")), [](DemoChat &chat) {
                chat.unreadCount = 3;
                chat.lastMessagePreview = QStringLiteral("old");
            });
        // Startup and sign-in may have sent requests of their own; from here on the log holds only
        // what a test causes.
        server.requests.clear();
    }

    // An id that is not in the list gives a default-built chat rather than a failure, so a test
    // that must tell the two apart asks chatById(id).isValid() itself.
    DemoChat chat(const QString &id) const
    {
        return state->chats()->chatById(id).value<DemoChat>();
    }

    // True when a request for path arrives within a short while.
    bool requested(const QString &path, std::chrono::milliseconds within = 300ms) const
    {
        // A request that was logged before the call counts too. A true result returns early, while
        // a false one costs the whole wait and only says that nothing came within it.
        return waitUntil([&] { return server.count(path) > 0; }, within);
    }
};

} // namespace

// Qt Test runs each private slot as a test, and calls chatSummary once for each row that the slot
// of the same name ending in _data adds.
class RealtimeEventsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatSummary_data();
    void chatSummary();
    void notificationSummaryRefreshesEvenWithoutCount();
    void aCountFetchedBeforeANewerEventIsDropped();
    void framesThatAreNotObjectsOnlyCountAsLife();
    void anEventThatComesAgainIsDropped();
    void callEventsGoToTheCallsFeatureFromBothChannels();
    void anEventReachesTheLongestPrefixOfLivingSubscribers();
    void chatChannelReloadsTheChatItNames();
    void channelAddressAndHeaders();
};

void RealtimeEventsTest::chatSummary_data()
{
    // The names and types here must match the QFETCH lines in chatSummary. An empty boundChat
    // means no chat is open; unread and preview are the values expected right after the frame, and
    // readMark says whether a read request must follow.
    QTest::addColumn<QString>("boundChat");
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<qint64>("unread");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<bool>("readMark");

    const QString type = QStringLiteral("chat.summary.updated");
    const auto event
        = [&](const QString &chatId, const QJsonValue &count, const QJsonValue &preview) {
              QJsonObject object { { QStringLiteral("type"), type },
                  { QStringLiteral("chat_id"), chatId } };
              // An undefined value leaves the key out, whereas a null one is still inserted. That
              // lets the rows test a missing preview and a null preview as separate cases.
              if (!count.isUndefined())
                  object.insert(QStringLiteral("unread_count"), count);
              if (!preview.isUndefined())
                  object.insert(QStringLiteral("last_message_preview"), preview);
              return object;
          };
    const QJsonValue none(QJsonValue::Undefined);
    const QString c1 = QStringLiteral("c1");
    const QString fresh = QStringLiteral("new");
    // The event says 5, but the user is looking at the chat, so the count shown is 0 and the
    // server is told that the chat was read.
    QTest::newRow("open chat with unread messages: read")
        << c1 << event(c1, 5, fresh) << c1 << qint64(0) << fresh << true;
    // The summary that answers a read mark says nothing is unread: no new mark.
    QTest::newRow("open chat, nothing unread: no read mark")
        << c1 << event(c1, 0, fresh) << c1 << qint64(0) << fresh << false;
    // A missing count is taken as 0, so the 3 unread messages from the fixture disappear and there
    // is nothing to mark as read.
    QTest::newRow("open chat without a count: no read mark")
        << c1 << event(c1, none, fresh) << c1 << qint64(0) << fresh << false;
    QTest::newRow("another chat open")
        << QStringLiteral("c2") << event(c1, 5, fresh) << c1 << qint64(5) << fresh << false;
    // Counts are cut, not rounded: 2.9 becomes 2, where rounding would give 3.
    QTest::newRow("no chat open, count truncated")
        << QString() << event(c1, 2.9, fresh) << c1 << qint64(2) << fresh << false;
    QTest::newRow("without a count")
        << QString() << event(c1, none, fresh) << c1 << qint64(0) << fresh << false;
    QTest::newRow("without a preview")
        << QString() << event(c1, 4, none) << c1 << qint64(4) << QStringLiteral("old") << false;
    // Null is treated like a missing key: the preview keeps "old" instead of becoming empty.
    QTest::newRow("null preview") << QString() << event(c1, 4, QJsonValue()) << c1 << qint64(4)
                                  << QStringLiteral("old") << false;
    QTest::newRow("unknown chat") << QString() << event(QStringLiteral("c9"), 1, fresh)
                                  << QStringLiteral("c9") << qint64(1) << fresh << false;
    // Both rules meet here: the chat has to be added first, and because it is the open one its
    // count of 1 drops to 0 and a read mark goes out.
    QTest::newRow("unknown open chat")
        << QStringLiteral("c9") << event(QStringLiteral("c9"), 1, fresh) << QStringLiteral("c9")
        << qint64(0) << fresh << true;
}

void RealtimeEventsTest::chatSummary()
{
    QFETCH(QString, boundChat);
    QFETCH(QJsonObject, event);
    QFETCH(QString, chatId);
    QFETCH(qint64, unread);
    QFETCH(QString, preview);
    QFETCH(bool, readMark);

    Fixture fixture;
    if (!boundChat.isEmpty()) {
        // The bound chat is open in a room the user looks at.
        fixture.state->chats()->setRoomInView(true);
        fixture.state->realtime()->chatChannel().bind(boundChat);
        fixture.state->chats()->openChat(boundChat);
    }
    // The size, the known flag and the spy are all taken after the chat was opened, so what
    // opening it does at once is not counted as an effect of the frame.
    const qsizetype chatsBefore = fixture.state->chats()->chats().size();
    const bool known = fixture.state->chats()->chatById(chatId).isValid();
    QSignalSpy changed(fixture.state.get(), &VeluntState::changed);
    fixture.state->realtime()->userChannel()._receive(frame(event));

    // One frame gives exactly one notice, sent before _receive returns. The event loop has not run
    // since the frame went in, so no server answer can have added another.
    QCOMPARE(changed.count(), 1);
    const DemoChat chat = fixture.chat(chatId);
    QCOMPARE(chat.unreadCount, unread);
    QCOMPARE(chat.lastMessagePreview, preview);
    QCOMPARE(fixture.state->chats()->chats().size(), chatsBefore + (known ? 0 : 1));
    if (!known) {
        QCOMPARE(chat.title, QStringLiteral("Chat"));
        QVERIFY(chat.isGroup);
        QVERIFY(chat.messages.isEmpty());
    }
    const QString readPath = QStringLiteral("/api/chats/") + chatId + QStringLiteral("/read");
    // Rows that expect no read mark wait out the full 300 ms here before they pass.
    QCOMPARE(fixture.requested(readPath), readMark);
    if (readMark) {
        // The unknown chat also sends for the list that brings its title.
        for (const RecordedRequest &request : fixture.server.requests) {
            if (request.path == readPath)
                QCOMPARE(request.method, QByteArray("POST"));
        }
        QVERIFY(waitUntil(
            [&] { return changed.count() >= 2; })); // the read mark's own notice, and the list's
        QCOMPARE(fixture.chat(chatId).unreadCount, 0);
    }
}

void RealtimeEventsTest::notificationSummaryRefreshesEvenWithoutCount()
{
    Fixture fixture;
    // Three different numbers tell the sources apart: 4 is the local count, 9 is the server's
    // answer and 2.7 comes in the second event.
    fixture.state->notifications()->setUnreadNotifications(4);
    QSignalSpy changed(fixture.state.get(), &VeluntState::changed);
    const QString type = QStringLiteral("notifications.summary.updated");

    fixture.state->realtime()->userChannel()._receive(frame({ { QStringLiteral("type"), type } }));
    // Without a count in the event the old 4 stays until the refresh brings 9; a missing count is
    // not read as 0 here, unlike in a chat summary.
    QCOMPARE(fixture.state->notifications()->unreadNotifications(), 4);
    QCOMPARE(changed.count(), 1);
    QVERIFY(waitUntil([&] { return fixture.state->notifications()->unreadNotifications() == 9; }));
    QCOMPARE(fixture.server.count(QStringLiteral("/api/notifications/summary")), 1);
    QCOMPARE(
        fixture.server.count(QStringLiteral("/api/notifications?unread_only=true&limit=20")), 1);
    QVERIFY(waitUntil([&] { return changed.count() == 2; })); // the refresh is not silent

    fixture.state->realtime()->userChannel()._receive(
        frame({ { QStringLiteral("type"), type }, { QStringLiteral("unread_count"), 2.7 } }));
    // The event's own count shows at once, cut from 2.7 to 2, and the refresh it starts then
    // replaces it with the server's 9.
    QCOMPARE(fixture.state->notifications()->unreadNotifications(), 2);
    QVERIFY(waitUntil([&] { return fixture.state->notifications()->unreadNotifications() == 9; }));
}

// Each count event starts a refresh; the first one's answer comes last, with
// the count from before the second event, and must not undo it.
void RealtimeEventsTest::aCountFetchedBeforeANewerEventIsDropped()
{
    Fixture fixture;
    int summaries = 0;
    // The first summary request is answered with 5 after 400 ms, the second with 1 at once, so the
    // older answer arrives after the newer one.
    fixture.server.handler = [&](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/notifications/summary"))
            return ++summaries == 1 ? CannedAnswer { 200, R"({"unread_count":5})",
                { { "content-type", "application/json" } }, 400 }
                                    : json(R"({"unread_count":1})");
        return json("[]");
    };
    const auto count = [&](int unread) {
        fixture.state->realtime()->userChannel()._receive(
            frame({ { QStringLiteral("type"), QStringLiteral("notifications.summary.updated") },
                { QStringLiteral("unread_count"), unread } }));
    };
    count(5);
    // The first request must have reached the server before the second event is sent; otherwise it
    // would not be certain which of the two gets the delayed answer.
    QVERIFY(fixture.requested(QStringLiteral("/api/notifications/summary")));
    count(1);
    QVERIFY(waitUntil([&] { return summaries == 2; }));
    // The late answer needs 400 ms, so 700 ms leaves time for it to arrive. Checking sooner could
    // pass merely because the 5 had not come yet.
    QTest::qWait(700);
    QCOMPARE(fixture.state->notifications()->unreadNotifications(), 1);
}

void RealtimeEventsTest::framesThatAreNotObjectsOnlyCountAsLife()
{
    Fixture fixture;
    fixture.state->realtime()->chatChannel().bind(QStringLiteral("c1"));
    const QList<DemoChat> chatsBefore = fixture.state->chats()->chats().items();
    QSignalSpy changed(fixture.state.get(), &VeluntState::changed);
    QSignalSpy calls(fixture.state->calls(), &CallStore::realtimeCallEvent);
    // In turn: plain text, a valid event wrapped in an array, a bare string, a number, an empty
    // frame and an object cut off before its closing brace. The last one is a proper object, but a
    // pong changes nothing even when it names a chat.
    const QStringList frames { QStringLiteral("not json"),
        QStringLiteral(R"([{"type":"chat.summary.updated","chat_id":"c1"}])"),
        QStringLiteral(R"("call.signal")"), QStringLiteral("42"), QString(),
        QStringLiteral(R"({"type":"chat.summary.updated","chat_id":"c1")"),
        QStringLiteral(R"({"type":"pong","chat_id":"c1"})") };
    for (const QString &text : frames) {
        // Cleared before each frame, so that a time seen afterwards was set by this very frame and
        // not by an earlier one.
        fixture.state->realtime()->userChannel().forgetLastSeen();
        fixture.state->realtime()->chatChannel().forgetLastSeen();
        fixture.state->realtime()->userChannel()._receive(text);
        fixture.state->realtime()->chatChannel()._receive(text);
        QVERIFY2(fixture.state->realtime()->userChannel().lastSeenAt()
                && fixture.state->realtime()->chatChannel().lastSeenAt(),
            qPrintable(text));
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(calls.count(), 0);
    QCOMPARE(fixture.state->chats()->chats().items(), chatsBefore);
    QVERIFY(!waitUntil([&] { return !fixture.server.requests.isEmpty(); }, 300ms));
}

// The server delivers at least once: a summary that comes again after newer
// ones were applied must not bring its old count back.
void RealtimeEventsTest::anEventThatComesAgainIsDropped()
{
    Fixture fixture;
    EventChannel &channel = fixture.state->realtime()->userChannel();
    const auto summary = [](const char *eventId, int unread) {
        return frame({ { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
            { QStringLiteral("chat_id"), QStringLiteral("c1") },
            { QStringLiteral("unread_count"), unread },
            { QStringLiteral("event_id"), QLatin1String(eventId) } });
    };
    // The count goes to 4 and then to 0. If the repeated e1 were applied below, it would go back
    // to 4.
    channel._receive(summary("e1", 4));
    channel._receive(summary("e2", 0));
    QSignalSpy changed(fixture.state.get(), &VeluntState::changed);
    // A dropped repeat still proves that the connection is alive, so it has to set the last-seen
    // time again.
    channel.forgetLastSeen();
    channel._receive(summary("e1", 4));
    QVERIFY(channel.lastSeenAt());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.chat(QStringLiteral("c1")).unreadCount, 0);
    // Another id, and an event without one, are applied as ever.
    channel._receive(summary("e3", 2));
    QCOMPARE(fixture.chat(QStringLiteral("c1")).unreadCount, 2);
    channel._receive(frame({ { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
        { QStringLiteral("chat_id"), QStringLiteral("c1") },
        { QStringLiteral("unread_count"), 5 } }));
    QCOMPARE(fixture.chat(QStringLiteral("c1")).unreadCount, 5);
    // The spy started after e1 and e2, so the two notices belong to e3 and to the event without an
    // id; the repeat added none.
    QCOMPARE(changed.count(), 2);
}

void RealtimeEventsTest::callEventsGoToTheCallsFeatureFromBothChannels()
{
    Fixture fixture;
    QSignalSpy calls(fixture.state->calls(), &CallStore::realtimeCallEvent);
    const QJsonObject signal { { QStringLiteral("type"), QStringLiteral("call.signal") },
        { QStringLiteral("call_id"), QStringLiteral("k1") },
        { QStringLiteral("payload"),
            QJsonObject { { QStringLiteral("sdp"), QStringLiteral("x") } } } };
    const QJsonObject updated { { QStringLiteral("type"), QStringLiteral("call.updated") },
        { QStringLiteral("chat_id"), QStringLiteral("c2") } };
    // One event goes through each channel, and the comparisons below check that the whole object
    // arrives, nested payload included.
    fixture.state->realtime()->userChannel()._receive(frame(signal));
    fixture.state->realtime()->chatChannel()._receive(frame(updated));
    QCOMPARE(calls.count(), 2);
    QCOMPARE(calls.at(0).first().value<QJsonObject>(), signal);
    QCOMPARE(calls.at(1).first().value<QJsonObject>(), updated);
    // A call event naming a chat is not a message change.
    QVERIFY(!fixture.requested(QStringLiteral("/api/chats/c2/messages")));
}

// What a new area relies on when it subscribes: its own channel only, the most
// specific prefix wins, and an area that is gone hears nothing.
void RealtimeEventsTest::anEventReachesTheLongestPrefixOfLivingSubscribers()
{
    Fixture fixture;
    RealtimeHub &hub = *fixture.state->realtime();
    using Source = RealtimeHub::Source;
    QStringList heard;
    QObject area;
    // This subscriber is held by pointer so that it can be destroyed before the events are sent,
    // while its subscription was made under the same prefix as the "topics" one.
    auto gone = std::make_unique<QObject>();
    const auto note = [&](const char *who) {
        return [&heard, who](const QJsonObject &event) {
            heard.append(QLatin1String(who) + QLatin1Char(' ')
                + event.value(QStringLiteral("type")).toString());
        };
    };
    hub.subscribe(Source::UserChannel, QStringLiteral("forum."), &area, note("forum"));
    hub.subscribe(Source::UserChannel, QStringLiteral("forum.topic."), &area, note("topics"));
    hub.subscribe(Source::ChatChannel, QStringLiteral("forum."), &area, note("chat-side"));
    hub.subscribe(Source::UserChannel, QStringLiteral("forum.topic."), gone.get(), note("gone"));
    gone.reset();

    const auto event = [](const char *type) {
        return frame({ { QStringLiteral("type"), QLatin1String(type) } });
    };
    // The first type matches both "forum." and "forum.topic." but is heard once, by the longer.
    // The second matches "forum." alone, and the third matches no prefix and is dropped. The
    // chat-side subscriber stays silent because all three arrive on the user channel.
    hub.userChannel()._receive(event("forum.topic.created"));
    hub.userChannel()._receive(event("forum.category.created"));
    hub.userChannel()._receive(event("books.updated"));

    QCOMPARE(heard,
        QStringList({ QStringLiteral("topics forum.topic.created"),
            QStringLiteral("forum forum.category.created") }));
}

void RealtimeEventsTest::chatChannelReloadsTheChatItNames()
{
    Fixture fixture;
    fixture.state->realtime()->chatChannel().bind(QStringLiteral("c1"));
    fixture.state->chats()->mutableChats().update(
        fixture.state->chats()->_chatById(QStringLiteral("c2")),
        [](DemoChat &chat) { chat.unreadCount = 6; });

    // This event names no chat, and the channel does not fall back to c1, to which it is bound:
    // the single request counted at the end belongs to c2.
    fixture.state->realtime()->chatChannel()._receive(
        QStringLiteral(R"({"type":"chat.message.created"})"));
    fixture.state->realtime()->chatChannel()._receive(
        QStringLiteral(R"({"type":"pong","chat_id":"c2"})"));
    fixture.state->realtime()->chatChannel()._receive(
        QStringLiteral(R"({"type":"chat.message.created","chat_id":"c2","message_id":"m7"})"));
    QVERIFY(waitUntil([&] {
        return fixture.chat(QStringLiteral("c2")).lastMessagePreview == QLatin1String("fresh");
    }));
    const DemoChat reloaded = fixture.chat(QStringLiteral("c2"));
    QCOMPARE(reloaded.messages.size(), 1); // the sample message is gone
    QCOMPARE(reloaded.messages.first().id, QStringLiteral("m7"));
    QCOMPARE(reloaded.messages.first().author, QStringLiteral("u2"));
    QCOMPARE(reloaded.lastMessagePreview, QStringLiteral("fresh"));
    QCOMPARE(reloaded.unreadCount, 6); // not the bound chat: no read mark
    // One request in all, so neither the event without a chat nor the pong caused a reload.
    QCOMPARE(fixture.server.requests.size(), 1);
    QVERIFY(!fixture.requested(QStringLiteral("/api/chats/c2/read")));
}

void RealtimeEventsTest::channelAddressAndHeaders()
{
    // VeluntApi takes callbacks that return tasks; these finish at once, since nothing here needs
    // the tokens to be stored or cleared.
    const auto noTokens = [](QString, TokenPair) -> QCoro::Task<> { co_return; };
    const auto noClear = []() -> QCoro::Task<> { co_return; };
    VeluntApi local(QStringLiteral("http://127.0.0.1:8787/api"), noTokens, noClear);
    // The http scheme turns into ws and the /api ending gives way to /ws/events/. The channel name
    // is percent-encoded, with the colon as %3A and the space as %20.
    QCOMPARE(local.eventsWebSocketUri(QStringLiteral("user:a b")).toEncoded(),
        QByteArray("ws://127.0.0.1:8787/ws/events/user%3Aa%20b"));
    VeluntApi remote(QStringLiteral("https://velunt.example/api/"), noTokens, noClear);
    // A trailing slash on the base address makes no difference, and https becomes wss. The slash
    // and question mark in the name are encoded too, or they would split the path or start a
    // query.
    QCOMPARE(remote.eventsWebSocketUri(QStringLiteral("chat:x/y?z")).toEncoded(),
        QByteArray("wss://velunt.example/ws/events/chat%3Ax%2Fy%3Fz"));

    QMap<QByteArray, QByteArray> headers = local.webSocketHeaders();
    QVERIFY(!headers.contains("authorization"));
    QCOMPARE(headers.value("X-Velunt-Device-Id"), local.deviceId().toUtf8());
    QVERIFY(!headers.value("user-agent").isEmpty());
    // The map taken earlier is a copy and does not follow the token, so the headers have to be
    // asked for again once it is set.
    runTask(local.setTokenPair({ QStringLiteral("tok"), QStringLiteral("ref") }));
    headers = local.webSocketHeaders();
    QCOMPARE(headers.value("authorization"), QByteArray("Bearer tok"));
}

// Runs the tests with an event loop, which the requests and waits need, but without a GUI
// application. The moc file is included below because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_GUILESS_MAIN(RealtimeEventsTest)
#include "tst_realtime_events.moc"
