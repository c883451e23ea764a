// Chat operations against canned answers: what reaches the server, and how
// work completes locally when it cannot.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Answers carry no delay from here. A test that needs one sets delayMs on the returned value.
CannedAnswer json(int status, const QByteArray &body)
{
    return { status, body, { { "content-type", "application/json" } }, 0 };
}

// Returns one bare object, so callers add the brackets and commas of a list themselves. The sender
// is u1, the user the fixture signs in, which is why such messages show "me" as their author.
QByteArray messageJson(const QString &id, const QString &chatId, const QString &text)
{
    return QJsonDocument(
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("chat_id"), chatId },
            { QStringLiteral("sender_id"), QStringLiteral("u1") },
            { QStringLiteral("plain_text"), text } })
        .toJson(QJsonDocument::Compact);
}

// A state wired to a canned server, built anew for each test. The state is declared last and so is
// destroyed first, while the server and the answers it may still use exist. The handler captures
// this, so a fixture has to stay where it was built.
struct Fixture
{
    CannedServer server;
    // Keyed by method and path, as in "GET /api/chats/c2/messages", so the same path can answer a
    // GET and a POST differently. The table is read when a request arrives, which lets a test
    // change an answer halfway through.
    QMap<QString, CannedAnswer> answers;
    std::unique_ptr<VeluntState> state;

    explicit Fixture(bool signedIn = true)
    {
        // A request with no entry gets 503 "down". Leaving an answer out, or clearing the table,
        // is how the tests make the server unavailable.
        server.handler = [this](const RecordedRequest &request) {
            return answers.value(
                QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path,
                json(503, R"({"detail":"down"})"));
        };
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = server.baseUrl();
        platform->secureStore = std::make_shared<MemorySecureStore>();
        state = testState(platform);
        // Restoring the session has to be over before tokens are set, so that it cannot finish on
        // top of the sign-in below.
        waitUntil([this] { return !state->restoringSession(); });
        if (signedIn) {
            // The tokens are given to the API client and to the session separately, and the user
            // is set by hand, so no sign-in request is made.
            runTask(
                state->session()->api().setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
            state->session()->setTokens(TokenPair { QStringLiteral("a"), QStringLiteral("r") });
            VeluntUser me;
            // This id has to match the sender in messageJson, or the answers would no longer count
            // as the user's own messages.
            me.id = QStringLiteral("u1");
            me.email = QStringLiteral("me@example.com");
            me.username = QStringLiteral("me");
            state->session()->setUser(me);
        }
        // Requests made while starting up are forgotten, so counts and lastBody see only what the
        // test itself causes.
        server.requests.clear();
    }

    // Returns a copy, which does not follow later changes; the tests call this again after each
    // operation. The id must belong to a chat in the list, because the index found is used without
    // a check.
    DemoChat chat(const QString &id)
    {
        return state->chats()->chats().at(state->chats()->_chatById(id));
    }

    // Needs at least one recorded request. A body that is not a JSON object comes back as an empty
    // object.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.requests.last().body).object();
    }
};

// The caller picks the id, and the "local-" prefix it uses marks the chat as one the server does
// not know. The chat starts without messages.
DemoChat localChat(const QString &id)
{
    DemoChat chat;
    chat.id = id;
    chat.title = QStringLiteral("Notes");
    chat.isGroup = true;
    return chat;
}

} // namespace

// Each test builds its own Fixture, so no chat, answer or request carries over from one test to
// the next. Tests that do not load a list work on the two sample chats the state starts with, c1
// and c2.
class ChatOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedOutSendStaysLocal();
    void sendWithSpoilerAndReplyReachesTheServer();
    void sendFailureKeepsTheMessageLocally();
    void refusedMessageWaitsForTheUser();
    void answerForUnknownChatAddsPlaceholder();
    void forwardingRules();
    void refreshReplacesEverythingOrNothing();
    void refreshLeavesOutChatsNoPathCanName();
    void refreshOfTheReadChatMarksItRead();
    void createChatAndUnreadSum();
    void aListAskedForBeforeASendKeepsTheSentMessage_data();
    void aListAskedForBeforeASendKeepsTheSentMessage();
    void aListAnsweredAfterANewerOneIsNotShown_data();
    void aListAnsweredAfterANewerOneIsNotShown();
    void aChatNotOpenKeepsOnlyItsNewestMessages();
};

void ChatOperationsTest::signedOutSendStaysLocal()
{
    Fixture fixture(false);
    // The text is three spaces. Nothing is left of it after trimming, and the message is then
    // stored as "Voice message".
    runTask(fixture.state->chats()->sendChatMessage(
        fixture.chat(QStringLiteral("c1")), std::nullopt, QStringLiteral("   ")));
    const DemoMessage sent = fixture.chat(QStringLiteral("c1")).messages.last();
    QVERIFY(sent.id.startsWith(QStringLiteral("local-message-")));
    QCOMPARE(sent.text, QStringLiteral("Voice message"));
    QCOMPARE(sent.author, QStringLiteral("me"));
    // Keeping a message while signed out is the normal course and not a failure, so no notice
    // appears and no request is tried.
    QVERIFY(fixture.state->chats()->chatsNotice().isNull());
    QVERIFY(fixture.server.requests.isEmpty());
}

void ChatOperationsTest::sendWithSpoilerAndReplyReachesTheServer()
{
    Fixture fixture;
    fixture.answers.insert(QStringLiteral("POST /api/chats/c1/messages"),
        json(
            200, messageJson(QStringLiteral("m9"), QStringLiteral("c1"), QStringLiteral("a b c"))));
    // The chat is opened first so that openChatMessages can be compared with it after the send.
    fixture.state->chats()->openChat(QStringLiteral("c1"));
    // The text is trimmed to "a ||b|| c" and the markers are taken out, which gives "a b c". The
    // spoiler covers the b, at index 2, and its end is exclusive, so the range is 2 to 3 in the
    // text without markers.
    runTask(fixture.state->chats()->sendChatMessage(
        fixture.chat(QStringLiteral("c1")), std::nullopt, QStringLiteral(" a ||b|| c ")));
    QJsonObject body = fixture.lastBody();
    // The four keys are plain_text, blocks, rich_ranges and attachments. With no reply the reply
    // key is missing, not null.
    QCOMPARE(body.keys().size(), 4);
    QCOMPARE(body.value(QStringLiteral("plain_text")).toString(), QStringLiteral("a b c"));
    QCOMPARE(body.value(QStringLiteral("blocks"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("text"))
                 .toString(),
        QStringLiteral("a b c"));
    QCOMPARE(body.value(QStringLiteral("rich_ranges")).toArray(),
        (QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("spoiler") },
            { QStringLiteral("start"), 2 }, { QStringLiteral("end"), 3 } } }));
    // Attachments are sent as an empty list even when there are none.
    QCOMPARE(body.value(QStringLiteral("attachments")).toArray(), QJsonArray());
    const DemoChat chat = fixture.chat(QStringLiteral("c1"));
    // The chat ends with the server's copy under the server's id, not with a local message.
    QCOMPARE(chat.messages.last().id, QStringLiteral("m9"));
    QCOMPARE(chat.messages.last().author, QStringLiteral("me"));
    QCOMPARE(chat.lastMessagePreview, QStringLiteral("a b c"));
    QCOMPARE(fixture.state->chats()->openChatMessages().size(),
        chat.messages.size()); // the room follows

    runTask(
        fixture.state->chats()->sendChatMessage(chat, QStringLiteral("m1"), QStringLiteral("yes")));
    body = fixture.lastBody();
    // The fifth key is the reply target. The other four are sent as before.
    QCOMPARE(body.keys().size(), 5);
    QCOMPARE(body.value(QStringLiteral("reply_to_message_id")).toString(), QStringLiteral("m1"));
}

void ChatOperationsTest::sendFailureKeepsTheMessageLocally()
{
    Fixture fixture;
    ChatStore &chats = *fixture.state->chats();
    // No answer is set for this POST, so it fails with 503. The spoiler is there to show that the
    // formatting survives in the local copy.
    runTask(chats.sendChatMessage(
        fixture.chat(QStringLiteral("c2")), QStringLiteral("m3"), QStringLiteral("hi ||there||")));
    const DemoMessage kept = fixture.chat(QStringLiteral("c2")).messages.last();
    QVERIFY(kept.id.startsWith(QStringLiteral("local-message-")));
    QCOMPARE(kept.text, QStringLiteral("hi there"));
    QCOMPARE(kept.replyToIdText(), QStringLiteral("m3"));
    QCOMPARE(kept.ranges.size(), 1);
    QVERIFY(kept.notSent());
    // A 503 says nothing against the message itself, so it waits to be sent again. The next test
    // has the other case, a 422, which ends as Refused.
    QCOMPARE(kept.delivery, DemoMessage::Delivery::Waiting);
    QCOMPARE(
        chats.chatsNotice(), QStringLiteral("Message kept locally: VeluntApiException(503, down)"));
    // The message is now held in two places: the chat shows it and the outbox will send it. Later
    // steps have to keep the two in agreement.
    QCOMPARE(chats.outbox().messages().size(), 1);

    // A reply to the unsent message names no target while it is unsent.
    runTask(
        chats.sendChatMessage(fixture.chat(QStringLiteral("c2")), kept.id, QStringLiteral("and")));
    // The target has only a local id at this point, which would mean nothing to the server, so the
    // key is left out of the request.
    QVERIFY(!fixture.lastBody().contains(QStringLiteral("reply_to_message_id")));
    const QString answerId = fixture.chat(QStringLiteral("c2")).messages.last().id;

    // A refresh keeps both after the server's messages; once the server
    // answers, the outbox goes out oldest first, and the reply names the
    // stored copy of the message it answers.
    fixture.answers.insert(QStringLiteral("GET /api/chats/c2/messages"),
        json(200,
            "[" + messageJson(QStringLiteral("s1"), QStringLiteral("c2"), QStringLiteral("old"))
                + "]"));
    runTask(chats.refreshChatMessages(QStringLiteral("c2")));
    QStringList ids;
    for (const DemoMessage &message : fixture.chat(QStringLiteral("c2")).messages)
        ids.append(message.id);
    // The server's list holds s1 alone. The two unsent messages must neither be lost to it nor
    // change their order.
    QCOMPARE(ids, (QStringList { QStringLiteral("s1"), kept.id, answerId }));

    fixture.answers.insert(QStringLiteral("POST /api/chats/c2/messages"),
        json(200,
            messageJson(QStringLiteral("s2"), QStringLiteral("c2"), QStringLiteral("hi there"))));
    // Both POSTs get the same canned answer, so both messages are stored as s2. That is enough
    // here, because only the first answer's id matters to the reply.
    runTask(chats.sendOutbox());
    // Two failed sends, the refresh, then the two sent now.
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/c2/messages")), 5);
    // The last body belongs to the reply, as it was written second. It can name s2 only if the
    // first message was sent and its new id put in place of the local one before the reply went
    // out.
    QCOMPARE(fixture.lastBody().value(QStringLiteral("reply_to_message_id")).toString(),
        QStringLiteral("s2"));
    QVERIFY(chats.outbox().messages().isEmpty());
    // Once the outbox is empty, no message may keep an unsent mark or a local id, or it would look
    // unsent while the server already has it.
    for (const DemoMessage &message : fixture.chat(QStringLiteral("c2")).messages)
        QVERIFY2(!message.notSent() && !isLocalId(message.id), qPrintable(message.id));
}

void ChatOperationsTest::refusedMessageWaitsForTheUser()
{
    Fixture fixture;
    ChatStore &chats = *fixture.state->chats();
    // A 422 means the server has judged the message itself, so sending the same text again would
    // bring the same answer.
    fixture.answers.insert(QStringLiteral("POST /api/chats/c1/messages"),
        json(422, R"({"detail":"Message is too long"})"));
    runTask(chats.sendChatMessage(
        fixture.chat(QStringLiteral("c1")), std::nullopt, QStringLiteral("x")));
    DemoMessage refused = fixture.chat(QStringLiteral("c1")).messages.last();
    QCOMPARE(refused.delivery, DemoMessage::Delivery::Refused);
    // The message keeps just the server's detail, without the exception's name and status. The
    // notice puts its own words in front of the same detail.
    QCOMPARE(refused.sendError, QStringLiteral("Message is too long"));
    QCOMPARE(chats.chatsNotice(), QStringLiteral("Message not sent: Message is too long"));

    // Not sent again on its own, however often the server comes back.
    runTask(chats.sendOutbox());
    // The one request is the first send; sendOutbox has passed the refused message over.
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/c1/messages")), 1);

    // Retry sends it again; Delete drops it from the chat and the outbox.
    chats.retryUnsent(refused.id);
    // retryUnsent gives no task to wait on, so the test watches the server. The delivery state
    // alone could not prove the retry, because the message was Refused before it too.
    QVERIFY(waitUntil(
        [&] { return fixture.server.count(QStringLiteral("/api/chats/c1/messages")) == 2; }));
    // The request being counted does not mean its answer has been handled. The test waits for the
    // second refusal to reach the chat before it discards the message.
    QVERIFY(waitUntil([&] {
        return fixture.chat(QStringLiteral("c1")).messages.last().delivery
            == DemoMessage::Delivery::Refused;
    }));
    const qsizetype before = fixture.chat(QStringLiteral("c1")).messages.size();
    // The id taken before the retry still works here: a refused message keeps its local id.
    chats.discardUnsent(refused.id);
    QCOMPARE(fixture.chat(QStringLiteral("c1")).messages.size(), before - 1);
    QVERIFY(chats.outbox().messages().isEmpty());
}

void ChatOperationsTest::answerForUnknownChatAddsPlaceholder()
{
    Fixture fixture;
    // The request goes to c1, but the answer says the message belongs to "elsewhere", a chat that
    // is not in the list.
    fixture.answers.insert(QStringLiteral("POST /api/chats/c1/messages"),
        json(200,
            messageJson(QStringLiteral("m5"), QStringLiteral("elsewhere"), QStringLiteral("x"))));
    runTask(fixture.state->chats()->sendChatMessage(
        fixture.chat(QStringLiteral("c1")), std::nullopt, QStringLiteral("x")));
    // The two sample chats and one new entry at the end. The answer's chat id decides where the
    // message goes, not the chat it was sent from.
    QCOMPARE(fixture.state->chats()->chats().size(), 3);
    const DemoChat placeholder = fixture.state->chats()->chats().at(2);
    // The answer carries no title or kind, so the placeholder gets a plain title and counts as a
    // group.
    QCOMPARE(placeholder.title, QStringLiteral("Chat"));
    QVERIFY(placeholder.isGroup);
    QCOMPARE(placeholder.messages.size(), 1);
}

void ChatOperationsTest::forwardingRules()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    // Appended as the third chat, after the samples, and before the spy is made, so that this
    // change is not counted.
    state.chats()->mutableChats().append(localChat(QStringLiteral("local-1")));
    const DemoMessage source = fixture.chat(QStringLiteral("c1")).messages.first();

    QSignalSpy changes(&state, &VeluntState::changed);
    // With no targets the forward does nothing at all: it does not even announce a change.
    runTask(state.chats()->forwardChatMessage(source, {}));
    QCOMPARE(changes.count(), 0);

    // A server target and a local one: one call naming one chat, then a local copy.
    fixture.answers.insert(QStringLiteral("POST /api/chats/forward"),
        json(200,
            "[" + messageJson(QStringLiteral("f1"), QStringLiteral("c2"), source.text)
                + ", \"x\"]"));
    // The answer holds a second entry, "x", which is not a message. It has to be passed over
    // without costing f1 its place in c2.
    runTask(state.chats()->forwardChatMessage(
        source, { fixture.chat(QStringLiteral("c2")), fixture.chat(QStringLiteral("local-1")) }));
    QCOMPARE(fixture.server.requests.size(), 1);
    // The local chat's id is kept out of the request, since the server could not find such a chat.
    QCOMPARE(fixture.lastBody().value(QStringLiteral("target_chat_ids")).toArray(),
        QJsonArray { QStringLiteral("c2") });
    QCOMPARE(fixture.lastBody().value(QStringLiteral("message_id")).toString(), source.id);
    QCOMPARE(fixture.chat(QStringLiteral("c2")).messages.last().id, QStringLiteral("f1"));
    const DemoMessage localCopy = fixture.chat(QStringLiteral("local-1")).messages.last();
    // The id of a forwarded copy is built from a fixed prefix and the target chat's id, so copies
    // of one message in several chats can be told apart.
    QVERIFY(localCopy.id.startsWith(QStringLiteral("local-forward-local-1-")));
    // The copy names its source twice, as the message it was forwarded from and as the one it
    // replies to.
    QCOMPARE(localCopy.forwardedFromIdText(), source.id);
    QCOMPARE(localCopy.replyToIdText(), source.id);

    // A local source message never reaches the server.
    runTask(state.chats()->forwardChatMessage(
        localCopy, { fixture.chat(QStringLiteral("c1")), fixture.chat(QStringLiteral("c2")) }));
    // Still the one request from before. Both targets are server chats, so it is the source's
    // local id alone that keeps this forward on the device.
    QCOMPARE(fixture.server.requests.size(), 1);
    QVERIFY(fixture.chat(QStringLiteral("c1"))
                .messages.last()
                .id.startsWith(QStringLiteral("local-forward-c1-")));

    // A failed call leaves local copies in every target.
    fixture.answers.clear();
    // The chat already has a copy from the first forward, so the test counts from here.
    const qsizetype before = fixture.chat(QStringLiteral("local-1")).messages.size();
    runTask(state.chats()->forwardChatMessage(
        source, { fixture.chat(QStringLiteral("c2")), fixture.chat(QStringLiteral("local-1")) }));
    QVERIFY(state.chats()->chatsNotice().startsWith(
        QStringLiteral("Forwarded locally, backend unavailable: ")));
    QVERIFY(fixture.chat(QStringLiteral("c2"))
                .messages.last()
                .id.startsWith(QStringLiteral("local-forward-c2-")));
    // Exactly one more: the local target must not get one copy for being local and another because
    // the server call failed.
    QCOMPARE(fixture.chat(QStringLiteral("local-1")).messages.size(), before + 1);
}

void ChatOperationsTest::refreshReplacesEverythingOrNothing()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    state.chats()->mutableChats().append(localChat(QStringLiteral("local-9")));
    // The first entry has no kind and the second is "direct", which the check of isGroup further
    // down relies on.
    fixture.answers.insert(QStringLiteral("GET /api/chats"),
        json(200, R"([{"id":"s1","title":"Team"},{"id":"s2","kind":"direct","title":"Ann"}])"));
    fixture.answers.insert(QStringLiteral("GET /api/chats/s1/messages"),
        json(200,
            "[" + messageJson(QStringLiteral("a"), QStringLiteral("s1"), QStringLiteral("hi"))
                + "]"));
    // One chat's messages fail while the chat list and the other chat's messages load, so there is
    // a half-finished result that must not be shown.
    fixture.answers.insert(QStringLiteral("GET /api/chats/s2/messages"), json(500, "oops"));
    runTask(state.chats()->refreshChats());
    QCOMPARE(state.chats()->chats().size(), 3); // untouched: samples and the local chat remain
    // The body "oops" is not JSON, so there is no detail to take from it and the raw body stands
    // in the exception's text.
    QCOMPARE(state.chats()->chatsNotice(),
        QStringLiteral("Using local chat fallback: VeluntApiException(500, oops)"));
    // The busy flag has to be cleared after a failed refresh as well.
    QVERIFY(!state.chats()->chatsBusy());

    fixture.answers.insert(QStringLiteral("GET /api/chats/s2/messages"), json(200, "[]"));
    runTask(state.chats()->refreshChats());
    // Now that every request has worked, the server's two chats replace the whole list. The
    // samples are gone, and so is local-9.
    QCOMPARE(state.chats()->chats().size(), 2);
    QCOMPARE(state.chats()->chats().at(0).messages.first().author,
        QStringLiteral("me")); // sender u1 is the user
    QVERIFY(!state.chats()->chats().at(1).isGroup);
    // A refresh that works also clears the notice left by the failed one.
    QVERIFY(state.chats()->chatsNotice().isNull());

    // The unread count is a string where a number is expected. A malformed chat entry fails the
    // whole refresh, unlike a malformed message.
    fixture.answers.insert(
        QStringLiteral("GET /api/chats"), json(200, R"([{"id":"s1","unread_count":"3"}])"));
    runTask(state.chats()->refreshChats(true));
    QVERIFY(state.chats()->chatsNotice().startsWith(QStringLiteral("Using local chat fallback: ")));
    // Still s1 and s2 from the refresh before, although the new list named only s1.
    QCOMPARE(state.chats()->chats().size(), 2);

    // One malformed message, or one malformed range, costs only itself.
    fixture.answers.insert(QStringLiteral("GET /api/chats"), json(200, R"([{"id":"s1"}])"));
    // Message a has a range whose start is a string, b has a number as its sender, and c is well
    // formed.
    fixture.answers.insert(QStringLiteral("GET /api/chats/s1/messages"), json(200, R"([
        {"id":"a","chat_id":"s1","sender_id":"u2","plain_text":"hi",
         "rich_ranges":[{"type":"spoiler","start":"0","end":2}]},
        {"id":"b","chat_id":"s1","sender_id":5},
        {"id":"c","chat_id":"s1","sender_id":"u2","plain_text":"yo"}])"));
    runTask(state.chats()->refreshChats());
    QVERIFY(state.chats()->chatsNotice().isNull());
    const QList<DemoMessage> kept = state.chats()->chats().at(0).messages;
    // Message b is dropped and the others keep their order. Message a stays with its text and
    // loses only the bad range.
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).text, QStringLiteral("hi"));
    QVERIFY(kept.at(0).ranges.isEmpty());
    QCOMPARE(kept.at(1).id, QStringLiteral("c"));
}

void ChatOperationsTest::refreshLeavesOutChatsNoPathCanName()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    // As a path segment, ".." or "." is resolved away and an empty id leaves no segment, so the
    // messages URL would point somewhere else. The one usable chat stands among them to show that
    // it still loads.
    fixture.answers.insert(QStringLiteral("GET /api/chats"),
        json(200, R"([{"id":".."},{"id":"s1","title":"Team"},{"id":"."},{"id":""}])"));
    fixture.answers.insert(QStringLiteral("GET /api/chats/s1/messages"), json(200, "[]"));
    runTask(state.chats()->refreshChats());
    // Leaving such chats out is not reported as a failure. The notice is printed if there is one,
    // to show what went wrong.
    QVERIFY2(state.chats()->chatsNotice().isNull(), qPrintable(state.chats()->chatsNotice()));
    QCOMPARE(state.chats()->chats().size(), 1);
    QCOMPARE(state.chats()->chats().at(0).title, QStringLiteral("Team"));
    QStringList paths;
    for (const RecordedRequest &request : std::as_const(fixture.server.requests))
        paths.append(request.path);
    // The whole list is compared, so any request built from one of the bad ids would show up as an
    // extra path.
    QCOMPARE(paths,
        QStringList({ QStringLiteral("/api/chats"), QStringLiteral("/api/chats/s1/messages") }));
}

// Messages count as read only while the room shows them in the active window,
// and once more when the reader comes back.
void ChatOperationsTest::refreshOfTheReadChatMarksItRead()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    fixture.answers.insert(QStringLiteral("GET /api/chats/c1/messages"), json(200, "[]"));
    fixture.answers.insert(QStringLiteral("GET /api/chats/c2/messages"),
        json(200,
            "[" + messageJson(QStringLiteral("n"), QStringLiteral("c2"), QStringLiteral("new"))
                + "]"));
    fixture.answers.insert(QStringLiteral("POST /api/chats/c1/read"), json(200, "{}"));
    state.realtime()->chatChannel().bind(QStringLiteral("c1"));
    state.chats()->openChat(QStringLiteral("c1"));
    // Index 0 is c1, the open chat, and index 1 is c2. Different counts make it plain which chat a
    // later step has touched.
    state.chats()->mutableChats().update(0, [](DemoChat &chat) { chat.unreadCount = 4; });
    state.chats()->mutableChats().update(1, [](DemoChat &chat) { chat.unreadCount = 2; });

    // Out of view: the message arrives, nobody reads it.
    runTask(state.chats()->refreshChatMessages(QStringLiteral("c1")));
    // The chat is open but the room has not been reported as in view, so the refresh leaves the
    // count alone.
    QCOMPARE(state.chats()->chats().at(0).unreadCount, 4);
    // A summary from the server changes the count of the open chat too, from 4 to 5. Being open is
    // not enough to reset it to 0.
    state.chats()->_handleSummaryEvent(
        QJsonObject { { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
            { QStringLiteral("chat_id"), QStringLiteral("c1") },
            { QStringLiteral("unread_count"), 5 } });
    QCOMPARE(state.chats()->chats().at(0).unreadCount, 5);
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/c1/read")), 0);

    // Back in view: read once.
    state.chats()->setRoomInView(true);
    // The count drops at once, before the server has confirmed anything. The read request follows
    // in the background, which is why the next check waits.
    QCOMPARE(state.chats()->chats().at(0).unreadCount, 0);
    QVERIFY(
        waitUntil([&] { return fixture.server.count(QStringLiteral("/api/chats/c1/read")) == 1; }));

    runTask(state.chats()->refreshChatMessages(QStringLiteral("c1")));
    QCOMPARE(state.chats()->chats().at(0).unreadCount, 0);
    // A refresh with the room in view reports the chat as read again, even though the count was 0
    // already.
    QVERIFY(
        waitUntil([&] { return fixture.server.count(QStringLiteral("/api/chats/c1/read")) == 2; }));
    // The server's list for c1 is empty, and the preview follows it instead of keeping its old
    // text.
    QCOMPARE(state.chats()->chats().at(0).lastMessagePreview, QString());

    runTask(state.chats()->refreshChatMessages(QStringLiteral("c2")));
    // The room in view shows c1, so refreshing c2 updates its messages and preview but leaves its
    // 2 unread and sends no read request.
    QCOMPARE(state.chats()->chats().at(1).unreadCount, 2);
    QCOMPARE(state.chats()->chats().at(1).lastMessagePreview, QStringLiteral("new"));
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/c2/read")), 0);

    runTask(state.chats()->refreshChatMessages(QStringLiteral("local-5")));
    // A local id ends the refresh before any request is made, even for a chat that is not in the
    // list.
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/local-5/messages")), 0);
    fixture.answers.clear();
    runTask(state.chats()->refreshChatMessages(QStringLiteral("c2")));
    QVERIFY(state.chats()->chatsNotice().startsWith(QStringLiteral("Chat refresh failed: ")));
    // The failed refresh leaves the message from the one before in place.
    QCOMPARE(state.chats()->chats().at(1).messages.size(), 1);
}

void ChatOperationsTest::createChatAndUnreadSum()
{
    Fixture fixture;
    fixture.answers.insert(QStringLiteral("POST /api/chats"),
        json(200, R"({"id":"new1","title":"Velunt Notes","kind":"group"})"));
    const DemoChat created = runTask(fixture.state->chats()->createChat());
    QCOMPARE(created.id, QStringLiteral("new1"));
    // The whole body is compared: the title and kind are defaults, and the empty member list and
    // permissions are sent, not left out.
    QCOMPARE(fixture.lastBody(),
        (QJsonObject { { QStringLiteral("title"), QStringLiteral("Velunt Notes") },
            { QStringLiteral("kind"), QStringLiteral("group") },
            { QStringLiteral("member_ids"), QJsonArray() },
            { QStringLiteral("permissions"), QJsonObject() } }));
    fixture.answers.clear();
    // The table is empty now, so this POST gets 503 and the chat is made on the device under a
    // local id.
    const DemoChat local = runTask(fixture.state->chats()->createChat());
    QVERIFY(local.id.startsWith(QStringLiteral("local-")));
    QVERIFY(fixture.state->chats()->chatsNotice().startsWith(
        QStringLiteral("Created locally, backend unavailable: ")));
    // The two samples, new1 and the local chat: each call to createChat adds one entry, whether or
    // not the server answered.
    QCOMPARE(fixture.state->chats()->chats().size(), 4);

    fixture.state->chats()->mutableChats().update(0, [](DemoChat &chat) { chat.unreadCount = 3; });
    fixture.state->chats()->mutableChats().update(1, [](DemoChat &chat) { chat.unreadCount = -1; });
    // A negative count adds nothing to the sum. If the -1 were added, the result would be 2.
    QCOMPARE(fixture.state->chats()->chatUnreadCount(), 3);
}

void ChatOperationsTest::aListAskedForBeforeASendKeepsTheSentMessage_data()
{
    // Chooses between the two ways in which a list of s1 gets loaded: as part of a refresh of
    // every chat, or on its own.
    QTest::addColumn<bool>("allChats");
    QTest::newRow("every chat, the next chat's list slow") << true;
    QTest::newRow("one chat, its own list slow") << false;
}

// The server stores a sent message while a list of its chat is on the way:
// that list was asked for before and lacks it, so it may not take the message
// out of the chat, where it is no longer unsent either.
void ChatOperationsTest::aListAskedForBeforeASendKeepsTheSentMessage()
{
    QFETCH(bool, allChats);
    Fixture fixture;
    VeluntState &state = *fixture.state;
    QList<QByteArray> stored { messageJson(
        QStringLiteral("a"), QStringLiteral("s1"), QStringLiteral("first")) };
    // When every chat is refreshed, the list of s2 is the slow one. That of s1 is then answered
    // without b before the send and held until the whole refresh can be applied, so it has gone
    // stale in the meantime.
    const QString slowList = allChats ? QStringLiteral("/api/chats/s2/messages")
                                      : QStringLiteral("/api/chats/s1/messages");
    // The handler reads this by reference for each request, so a change applies to requests that
    // arrive afterwards.
    int slowMs = 0;
    // Replaces the fixture's own handler, so the answers table plays no part in this test.
    fixture.server.handler = [&](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/chats"))
            return json(200, R"([{"id":"s1"},{"id":"s2"}])");
        // Any POST is taken as the message sent to s1. It is stored before it is answered, so
        // lists asked for from then on include b.
        if (request.method == "POST") {
            stored.append(
                messageJson(QStringLiteral("b"), QStringLiteral("s1"), QStringLiteral("sent")));
            return json(201, stored.last());
        }
        // The body is put together when the request arrives, and the delay comes after that. A
        // slow answer therefore shows the server as it was when asked.
        CannedAnswer list = json(200,
            request.path.contains(QLatin1String("/s1/")) ? "[" + stored.join(',') + "]" : "[]");
        list.delayMs = request.path == slowList ? slowMs : 0;
        return list;
    };
    const auto idsOfFirst = [&] {
        QStringList ids;
        for (const DemoMessage &message : fixture.chat(QStringLiteral("s1")).messages)
            ids.append(message.id);
        return ids;
    };
    // This first load replaces the sample chats with s1 and s2 and gives s1 its message a.
    runTask(state.chats()->refreshChats(true));
    QCOMPARE(idsOfFirst(), QStringList { QStringLiteral("a") });

    // Two seconds leave time for the whole send to finish while the slow list is under way.
    slowMs = 2000;
    const int asked = fixture.server.count(slowList);
    // The refresh is started but not awaited, so the send below runs while it is in progress.
    QCoro::Task<> refresh = allChats ? state.chats()->refreshChats(true)
                                     : state.chats()->refreshChatMessages(QStringLiteral("s1"));
    // The send has to wait until the slow list has been asked for. If b were stored sooner, the
    // list could contain it and the test would prove nothing.
    QVERIFY(waitUntil([&] { return fixture.server.count(slowList) > asked; }));
    runTask(state.chats()->sendChatMessage(
        fixture.chat(QStringLiteral("s1")), std::nullopt, QStringLiteral("sent")));
    QVERIFY(!refresh.isReady()); // the slow list is still on its way
    // The request already under way keeps the delay it was given. Any later one is answered at
    // once.
    slowMs = 0;
    QCOMPARE(idsOfFirst(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Lets the stale list arrive and be applied. It holds only a, so replacing the messages with
    // it would lose b.
    runTask(std::move(refresh));
    QCOMPARE(idsOfFirst(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // The empty outbox shows that b survived as a message the server has stored, and not because
    // it was still waiting to be sent.
    QVERIFY(state.chats()->outbox().messages().isEmpty());
}

void ChatOperationsTest::aListAnsweredAfterANewerOneIsNotShown_data()
{
    // Chooses how the older list is asked for. The newer one is the chat's own list in both rows.
    QTest::addColumn<bool>("olderForEveryChat");
    QTest::newRow("the chat's own list") << false;
    QTest::newRow("the list of every chat") << true;
}

// Each message arriving in a room asks for the chat's list again, and the
// answers may come back in any order: one asked for before another message
// came may not take that message out after the newer list showed it.
void ChatOperationsTest::aListAnsweredAfterANewerOneIsNotShown()
{
    QFETCH(bool, olderForEveryChat);
    Fixture fixture;
    ChatStore &chats = *fixture.state->chats();
    QList<QByteArray> stored { messageJson(
        QStringLiteral("a"), QStringLiteral("s1"), QStringLiteral("first")) };
    int slowMs = 0;
    // No send takes place here: the test adds to stored itself, as if the message had reached the
    // server some other way.
    fixture.server.handler = [&](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/chats"))
            return json(200, R"([{"id":"s1"}])");
        // The list is joined on arrival and delayed afterwards, so the older answer cannot contain
        // a message that was stored later.
        CannedAnswer list = json(200, "[" + stored.join(',') + "]");
        list.delayMs = slowMs;
        return list;
    };
    const auto ids = [&] {
        QStringList shown;
        for (const DemoMessage &message : fixture.chat(QStringLiteral("s1")).messages)
            shown.append(message.id);
        return shown;
    };
    runTask(chats.refreshChats(true));
    const QString list = QStringLiteral("/api/chats/s1/messages");
    const int asked = fixture.server.count(list);

    // Applies to the older request alone, and gives the newer one 1.5 seconds to overtake it.
    slowMs = 1500;
    QCoro::Task<> older = olderForEveryChat ? chats.refreshChats(true)
                                            : chats.refreshChatMessages(QStringLiteral("s1"));
    // Message b may be stored only after the older list has been asked for, or both lists would
    // hold it.
    QVERIFY(waitUntil([&] { return fixture.server.count(list) > asked; }));
    slowMs = 0;
    stored.append(messageJson(QStringLiteral("b"), QStringLiteral("s1"), QStringLiteral("new")));
    runTask(chats.refreshChatMessages(QStringLiteral("s1")));
    QCOMPARE(ids(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Confirms the order the test is about: the newer list is already shown while the older one
    // has still to arrive.
    QVERIFY(!older.isReady());
    runTask(std::move(older));
    // The older list, with a alone, has now arrived, and what the newer one showed is unchanged.
    QCOMPARE(ids(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
}

// Every chat's list is fetched, but a server chat that is not open keeps only
// its newest messages: its preview and its unread count still follow what
// arrives, opening it shows its whole history again, and the chat left keeps
// its tail. A chat that lives only here keeps everything.
void ChatOperationsTest::aChatNotOpenKeepsOnlyItsNewestMessages()
{
    Fixture fixture;
    ChatStore &chats = *fixture.state->chats();
    // Taken from the store, so the test follows a change of the bound. Three times as many
    // messages make the tail and the whole history easy to tell apart.
    const qsizetype tail = ChatStore::closedChatTail;
    const int total = int(tail) * 3;
    QList<QByteArray> history;
    // Oldest first, from m0 on, each with its own text, so that the preview can be traced to one
    // message.
    for (int i = 0; i < total; ++i) {
        history.append(messageJson(
            QStringLiteral("m%1").arg(i), QStringLiteral("s1"), QStringLiteral("text %1").arg(i)));
    }
    fixture.answers.insert(QStringLiteral("GET /api/chats"),
        json(200, R"([{"id":"s1","title":"Long"},{"id":"s2","title":"Short"}])"));
    fixture.answers.insert(
        QStringLiteral("GET /api/chats/s1/messages"), json(200, "[" + history.join(',') + "]"));
    fixture.answers.insert(QStringLiteral("GET /api/chats/s2/messages"),
        json(200,
            "[" + messageJson(QStringLiteral("n1"), QStringLiteral("s2"), QStringLiteral("hello"))
                + "]"));
    // Takes a list of messages and not a chat, because the open room and the stored chat are both
    // compared with it.
    const auto ids = [](const QList<DemoMessage> &messages) {
        QStringList shown;
        for (const DemoMessage &message : messages)
            shown.append(message.id);
        return shown;
    };
    QStringList all;
    for (int i = 0; i < total; ++i)
        all.append(QStringLiteral("m%1").arg(i));
    // The last tail entries in their order. With a tail of 10, for example, there would be 30
    // messages and this would be m20 to m29.
    const QStringList newest = all.mid(total - tail);

    runTask(chats.refreshChats(true));
    // One request brought the full list, so the cut to the tail is made here after loading, not
    // asked of the server.
    QCOMPARE(fixture.server.count(QStringLiteral("/api/chats/s1/messages")), 1);
    QCOMPARE(ids(fixture.chat(QStringLiteral("s1")).messages), newest);

    // Opened: the tail at once, then the whole history the chat channel asks
    // for as it opens.
    chats.openChat(QStringLiteral("s1"));
    QCOMPARE(ids(chats.openChatMessages().items()), newest);
    // The test asks for the history itself, so that it can wait for the answer.
    runTask(chats.refreshChatMessages(QStringLiteral("s1")));
    QCOMPARE(ids(chats.openChatMessages().items()), all);
    // The stored chat has to grow along with the room. While the chat is open its bound does not
    // apply.
    QCOMPARE(ids(fixture.chat(QStringLiteral("s1")).messages), all);

    // Left for another chat: the tail again, newest last, preview intact.
    chats.openChat(QStringLiteral("s2"));
    // Opening s2 is what trims s1. No refresh takes place between the two checks.
    QCOMPARE(ids(fixture.chat(QStringLiteral("s1")).messages), newest);
    QCOMPARE(fixture.chat(QStringLiteral("s1")).lastMessagePreview,
        QStringLiteral("text %1").arg(total - 1));

    // Messages that reach the closed chat keep it at its bound.
    fixture.answers.insert(QStringLiteral("POST /api/chats/forward"),
        json(200,
            "[" + messageJson(QStringLiteral("f1"), QStringLiteral("s1"), QStringLiteral("fwd"))
                + "]"));
    // Forwards the message of s2 into s1, which is closed and already holds as many messages as it
    // may.
    runTask(chats.forwardChatMessage(fixture.chat(QStringLiteral("s2")).messages.first(),
        { fixture.chat(QStringLiteral("s1")) }));
    // The new message goes to the end and the oldest of the tail drops out, so the size stays the
    // same.
    QCOMPARE(
        ids(fixture.chat(QStringLiteral("s1")).messages), newest.mid(1) << QStringLiteral("f1"));
    QCOMPARE(fixture.chat(QStringLiteral("s1")).lastMessagePreview, QStringLiteral("fwd"));

    // A summary for the closed chat still moves its preview and unread count.
    chats._handleSummaryEvent(
        QJsonObject { { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
            { QStringLiteral("chat_id"), QStringLiteral("s1") },
            { QStringLiteral("last_message_preview"), QStringLiteral("later") },
            { QStringLiteral("unread_count"), 3 } });
    QCOMPARE(fixture.chat(QStringLiteral("s1")).unreadCount, 3);
    // The preview now shows text that belongs to no message in the tail: a summary sets it
    // directly and does not need the message itself.
    QCOMPARE(fixture.chat(QStringLiteral("s1")).lastMessagePreview, QStringLiteral("later"));
    // Just the 3 of s1: the chat s2 adds nothing to the sum.
    QCOMPARE(chats.chatUnreadCount(), 3);

    // A chat of this device has no server to give its history back.
    DemoChat notes = localChat(QStringLiteral("local-notes"));
    // As many messages as s1 had, three times the bound, so a cut would be noticed.
    for (int i = 0; i < total; ++i) {
        DemoMessage note;
        note.id = QStringLiteral("n%1").arg(i);
        note.author = QStringLiteral("me");
        note.text = QStringLiteral("note");
        notes.messages.append(note);
    }
    chats.mutableChats().append(notes);
    // The chat is opened and then left for s2, the same step that cut s1 down to its tail earlier.
    chats.openChat(QStringLiteral("local-notes"));
    chats.openChat(QStringLiteral("s2"));
    // Trimming here would lose the notes for good, so the bound must apply to server chats alone.
    QCOMPARE(fixture.chat(QStringLiteral("local-notes")).messages.size(), total);
}

// These tests need an event loop for their tasks and waits but no window, so a plain
// QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(ChatOperationsTest)
#include "tst_chat_operations.moc"
