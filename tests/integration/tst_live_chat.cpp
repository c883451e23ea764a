// Two live clients on one real velunt-devserver: a message with a spoiler
// reaches the other member through the user channel (unread count, preview) and,
// once the chat is open, through the chat channel; reading sticks on the server;
// replies and forwards reach exactly the members of the target chats, and a
// third account outside them hears nothing.
#include "app/velunt_state.h"
#include "features/chats/chat_api.h"
#include "features/notifications/notification_api.h"
#include "services/errors.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

RealtimeTimings quickTimings()
{
    // Pings and pongs keep flowing during the test; nothing here waits on a reconnect.
    RealtimeTimings timings;
    timings.heartbeat = 250ms;
    timings.silence = 5s;
    timings.reconnectUnit = 100ms;
    timings.openTimeout = 5s;
    return timings;
}

bool channelOpen(const QPointer<QWebSocket> &socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

// Registers a new account through the client's own entry road and waits until
// its user channel is up and the first resync has ended.
std::unique_ptr<VeluntState> signedInState(
    const QString &baseUrl, const QString &email, const QString &username)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = baseUrl;
    platform->secureStore = std::make_shared<MemorySecureStore>();
    platform->realtime = quickTimings();
    auto state = testState(platform);
    if (!waitUntil([&] { return !state->restoringSession(); }))
        qFatal("restore did not end");
    if (!registerThroughClient(*state, email, username))
        qFatal("user channel of %s did not open", qPrintable(username));
    return state;
}

DemoChat chatOf(VeluntState &state, const QString &chatId)
{
    const QVariant chat = state.chats()->chatById(chatId);
    return chat.isValid() ? chat.value<DemoChat>() : DemoChat {};
}

QString chatTitled(VeluntState &state, const QString &title)
{
    for (const DemoChat &chat : state.chats()->chats().items()) {
        if (chat.title == title)
            return chat.id;
    }
    return {};
}

bool hasSpoiler(const DemoMessage &message, qint64 start, qint64 end)
{
    return message.ranges.size() == 1 && message.ranges.first().type == QLatin1String("spoiler")
        && message.ranges.first().start == start && message.ranges.first().end == end;
}

QList<QJsonObject> withoutPongs(const QStringList &frames)
{
    QList<QJsonObject> events;
    for (const QString &frame : frames) {
        const QJsonObject event = QJsonDocument::fromJson(frame.toUtf8()).object();
        if (event.value(QStringLiteral("type")).toString() != QLatin1String("pong"))
            events.append(event);
    }
    return events;
}

} // namespace

class LiveChatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void summaryReachesTheOtherMember();
    void openChatFollowsTheChatChannelAndReadingSticks();
    void replyReachesTheServerAndTheOpenChat();
    void forwardReachesOnlyTheTargetMembers();
    void unreadWaitsWhileTheRoomIsOutOfView();
    void theBadgeAgreesWithTheListWhileReading();
    void aChatSomeoneElseStartedArrivesWithItsTitle();
    void aLongChatOpensWithItsWholeHistory();
    void cleanupTestCase();

private:
    // Every value the open chat's unread count and the notification count of B
    // took, one entry per change, from the moment B opened the shared chat.
    void recordB();

    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    std::unique_ptr<VeluntState> m_a;
    std::unique_ptr<VeluntState> m_b;
    std::unique_ptr<VeluntState> m_c;
    QString m_sharedId;
    QString m_notesId;
    QStringList m_framesToC;
    QList<qint64> m_openUnreadOfB;
    QList<qint64> m_notificationsOfB;
    DemoMessage m_spoilerMessage;
    QString m_questionId;
};

void LiveChatTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_a = signedInState(
        m_server.baseUrl(), QStringLiteral("ann@example.com"), QStringLiteral("ann"));
    m_b = signedInState(
        m_server.baseUrl(), QStringLiteral("bob@example.com"), QStringLiteral("bob"));
    m_c = signedInState(
        m_server.baseUrl(), QStringLiteral("cid@example.com"), QStringLiteral("cid"));
    connect(m_c->realtime()->userChannel().socket(), &QWebSocket::textMessageReceived, this,
        [this](const QString &frame) { m_framesToC.append(frame); });

    m_sharedId = createServerChat(*m_a, QStringLiteral("Ann and Bob"),
        { QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
    QVERIFY(!m_sharedId.isEmpty());
    runTask(m_a->chats()->refreshChats());
    runTask(m_b->chats()->refreshChats());
    QCOMPARE(chatOf(*m_a, m_sharedId).title, QStringLiteral("Ann and Bob"));
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);

    // A chat of Ann's alone.
    m_notesId = runTask(m_a->chats()->createChat()).id;
    QVERIFY2(
        !m_notesId.startsWith(QLatin1String("local-")), qPrintable(m_a->chats()->chatsNotice()));
}

void LiveChatTest::summaryReachesTheOtherMember()
{
    runTask(m_a->chats()->sendChatMessage(
        chatOf(*m_a, m_sharedId), std::nullopt, QStringLiteral("see ||this||")));
    QVERIFY2(m_a->chats()->chatsNotice().isNull(), qPrintable(m_a->chats()->chatsNotice()));
    m_spoilerMessage = chatOf(*m_a, m_sharedId).messages.last();
    QVERIFY(!m_spoilerMessage.id.startsWith(QLatin1String("local-")));
    QCOMPARE(m_spoilerMessage.author, QStringLiteral("me"));
    QCOMPARE(m_spoilerMessage.text, QStringLiteral("see this"));
    QVERIFY(hasSpoiler(m_spoilerMessage, 4, 8));

    // B has not opened the chat: only the summary moves, the messages stay
    // unloaded. The server's preview hides the spoiler.
    QVERIFY(waitUntil([&] {
        const DemoChat shared = chatOf(*m_b, m_sharedId);
        return shared.unreadCount == 1 && shared.lastMessagePreview == QStringLiteral("see ▒▒▒▒");
    }));
    QVERIFY(chatOf(*m_b, m_sharedId).messages.isEmpty());
    QCOMPARE(m_b->chats()->chatUnreadCount(), 1);
    QVERIFY(waitUntil([&] { return m_b->notifications()->unreadNotifications() == 1; }));
    QCOMPARE(chatOf(*m_a, m_sharedId).unreadCount, 0);
}

void LiveChatTest::recordB()
{
    connect(m_b.get(), &VeluntState::changed, this, [this] {
        const qint64 unread = chatOf(*m_b, m_sharedId).unreadCount;
        if (m_openUnreadOfB.isEmpty() || m_openUnreadOfB.last() != unread)
            m_openUnreadOfB.append(unread);
        if (m_notificationsOfB.isEmpty()
            || m_notificationsOfB.last() != m_b->notifications()->unreadNotifications())
            m_notificationsOfB.append(m_b->notifications()->unreadNotifications());
    });
}

void LiveChatTest::openChatFollowsTheChatChannelAndReadingSticks()
{
    m_b->chats()->openChat(m_sharedId);
    m_b->chats()->setRoomInView(true);
    m_b->chats()->listenToChat(m_sharedId);
    recordB();
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
    QCOMPARE(m_b->realtime()->boundChatId().value_or(QString()), m_sharedId);

    // The channel's first resync loads the message into the room.
    QVERIFY(waitUntil([&] {
        return channelOpen(m_b->realtime()->chatChannel().socket())
            && m_b->chats()->openChatMessages().size() == 1;
    }));
    const DemoMessage seen = m_b->chats()->openChatMessages().at(0);
    QCOMPARE(seen.id, m_spoilerMessage.id);
    QCOMPARE(seen.author, m_a->session()->user()->id);
    QVERIFY(!seen.isMine());
    QCOMPARE(seen.text, QStringLiteral("see this"));
    QVERIFY(hasSpoiler(seen, 4, 8));

    // The read mark reached the server (its notification count drops), so a full
    // refresh brings 0 back and keeps the room as it is.
    QVERIFY(waitUntil([&] { return m_notificationsOfB.contains(0); }));
    runTask(m_b->chats()->refreshChats());
    QVERIFY2(m_b->chats()->chatsNotice().isNull(), qPrintable(m_b->chats()->chatsNotice()));
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
    QCOMPARE(m_b->chats()->chatUnreadCount(), 0);
    QCOMPARE(m_b->chats()->openChatMessages().size(), 1);
}

void LiveChatTest::replyReachesTheServerAndTheOpenChat()
{
    runTask(m_b->chats()->sendChatMessage(
        chatOf(*m_b, m_sharedId), std::nullopt, QStringLiteral("what is hidden?")));
    QVERIFY2(m_b->chats()->chatsNotice().isNull(), qPrintable(m_b->chats()->chatsNotice()));
    m_questionId = chatOf(*m_b, m_sharedId).messages.last().id;
    QCOMPARE(m_b->chats()->openChatMessages().at(m_b->chats()->openChatMessages().size() - 1).id,
        m_questionId);

    // A has no chat open: its summary counts the question.
    QVERIFY(waitUntil([&] {
        const DemoChat shared = chatOf(*m_a, m_sharedId);
        return shared.unreadCount == 1
            && shared.lastMessagePreview == QLatin1String("what is hidden?");
    }));

    const qsizetype notificationsBefore = m_notificationsOfB.size();
    runTask(m_a->chats()->sendChatMessage(
        chatOf(*m_a, m_sharedId), m_questionId, QStringLiteral("a ||secret|| word")));
    QVERIFY2(m_a->chats()->chatsNotice().isNull(), qPrintable(m_a->chats()->chatsNotice()));
    QCOMPARE(chatOf(*m_a, m_sharedId).messages.last().replyToId.value_or(QString()), m_questionId);

    // The chat channel brings the reply into B's room, as the server stored it.
    QVERIFY(waitUntil([&] { return m_b->chats()->openChatMessages().size() == 3; }));
    const DemoMessage reply = m_b->chats()->openChatMessages().at(2);
    QCOMPARE(reply.text, QStringLiteral("a secret word"));
    QCOMPARE(reply.replyToId.value_or(QString()), m_questionId);
    QCOMPARE(reply.author, m_a->session()->user()->id);
    QVERIFY(hasSpoiler(reply, 2, 8));
    QCOMPARE(chatOf(*m_b, m_sharedId).messages.size(), 3);

    // The reply counted for B on the server until B's client marked it read; the
    // open chat's badge never showed it.
    QVERIFY(waitUntil([&] {
        const QList<qint64> since = m_notificationsOfB.mid(notificationsBefore);
        return since.contains(1) && since.lastIndexOf(0) > since.indexOf(1);
    }));
    runTask(m_b->chats()->refreshChats());
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
    QCOMPARE(m_openUnreadOfB, QList<qint64> { 0 });
    QCOMPARE(m_b->chats()->openChatMessages().size(), 3);
}

void LiveChatTest::forwardReachesOnlyTheTargetMembers()
{
    const DemoMessage source = chatOf(*m_a, m_sharedId).messages.first();
    QCOMPARE(source.id, m_spoilerMessage.id);
    const QList<DemoChat> targets { chatOf(*m_a, m_sharedId), chatOf(*m_a, m_notesId) };
    runTask(m_a->chats()->forwardChatMessage(source, targets));
    QVERIFY2(m_a->chats()->chatsNotice().isNull(), qPrintable(m_a->chats()->chatsNotice()));
    for (const QString &chatId : { m_sharedId, m_notesId }) {
        const DemoChat target = chatOf(*m_a, chatId);
        const DemoMessage copy = target.messages.last();
        QVERIFY2(!copy.id.startsWith(QLatin1String("local-")), qPrintable(copy.id));
        QCOMPARE(copy.forwardedFromId.value_or(QString()), source.id);
        QVERIFY(!copy.replyToId); // only local copies carry a reply marker
        QCOMPARE(copy.author, QStringLiteral("me"));
        QCOMPARE(copy.text, QStringLiteral("see this"));
        // The spoiler stays hidden in the preview, whichever of the server's
        // summary and the forward's answer came last.
        QCOMPARE(target.lastMessagePreview, QStringLiteral("see ▒▒▒▒"));
    }

    // B gets the copy in the shared chat, spoiler intact, and nothing of the notes.
    QVERIFY(waitUntil([&] {
        return m_b->chats()->openChatMessages().size() == 4
            && m_b->chats()->openChatMessages().at(3).forwardedFromId == source.id;
    }));
    QVERIFY(hasSpoiler(m_b->chats()->openChatMessages().at(3), 4, 8));
    runTask(m_b->chats()->refreshChats());
    QVERIFY(!m_b->chats()->chatById(m_notesId).isValid());
    QCOMPARE(chatOf(*m_b, m_sharedId).messages.size(), 4);

    // C shares only the community chat with them. A message there is the first
    // thing C hears; everything before it went to others.
    const QString communityId = chatTitled(*m_a, QStringLiteral("Velunt Community"));
    QVERIFY(!communityId.isEmpty());
    QCOMPARE(chatTitled(*m_c, QStringLiteral("Velunt Community")), communityId);
    runTask(m_a->chats()->sendChatMessage(
        chatOf(*m_a, communityId), std::nullopt, QStringLiteral("hello all")));
    QVERIFY(waitUntil([&] { return chatOf(*m_c, communityId).unreadCount == 1; }));
    const QList<QJsonObject> heard = withoutPongs(m_framesToC);
    QVERIFY(!heard.isEmpty());
    QCOMPARE(heard.first().value(QStringLiteral("type")).toString(),
        QStringLiteral("chat.summary.updated"));
    QCOMPARE(heard.first().value(QStringLiteral("chat_id")).toString(), communityId);
    for (const QJsonObject &event : heard) {
        const QString chatId = event.value(QStringLiteral("chat_id")).toString();
        QVERIFY2(chatId.isEmpty() || chatId == communityId,
            QJsonDocument(event).toJson(QJsonDocument::Compact).constData());
    }
    runTask(m_c->chats()->refreshChats());
    QVERIFY(!m_c->chats()->chatById(m_sharedId).isValid());
    QVERIFY(!m_c->chats()->chatById(m_notesId).isValid());
    QCOMPARE(m_c->chats()->chats().size(), 1);
    try {
        runTask(ChatApi(m_c->session()->api()).listMessages(m_sharedId));
        QFAIL("a non-member must not read the shared chat");
    } catch (const VeluntApiException &error) {
        QVERIFY2(error.statusCode == 403 || error.statusCode == 404,
            qPrintable(QString::number(error.statusCode)));
    }
}

// B leaves the room open but looks elsewhere (another destination, another
// window): what arrives stays unread, here and on the server, until B is back.
void LiveChatTest::unreadWaitsWhileTheRoomIsOutOfView()
{
    // The notice of the earlier forward may still be on its way to B.
    NotificationApi notices(m_b->session()->api());
    QVERIFY(waitUntil([&] {
        return m_b->notifications()->unreadNotifications()
            == runTask(notices.notificationSummary()).unreadCount;
    }));
    const qsizetype shown = m_b->chats()->openChatMessages().size();
    const qint64 notificationsBefore = m_b->notifications()->unreadNotifications();
    m_b->chats()->setRoomInView(false);
    runTask(m_a->chats()->sendChatMessage(
        chatOf(*m_a, m_sharedId), std::nullopt, QStringLiteral("are you there?")));
    QVERIFY(waitUntil([&] {
        return m_b->chats()->openChatMessages().size() == shown + 1
            && chatOf(*m_b, m_sharedId).unreadCount == 1
            && m_b->notifications()->unreadNotifications() == notificationsBefore + 1;
    }));
    QTest::qWait(500);
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 1);
    QCOMPARE(m_b->notifications()->unreadNotifications(), notificationsBefore + 1);

    m_b->chats()->setRoomInView(true);
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
    QVERIFY(waitUntil(
        [&] { return m_b->notifications()->unreadNotifications() == notificationsBefore; }));
    runTask(m_b->chats()->refreshChats());
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
}

// B reads the open chat while A writes there: the destination's badge never
// counts what B is reading, not even while the server still counts it as a
// notification; it shows what the list shows (the community chat's unread).
void LiveChatTest::theBadgeAgreesWithTheListWhileReading()
{
    m_b->chats()->setRoomInView(true);
    QVERIFY(waitUntil([&] { return chatOf(*m_b, m_sharedId).unreadCount == 0; }));
    NotificationApi notices(m_b->session()->api());
    QVERIFY(waitUntil([&] {
        return m_b->notifications()->unreadNotifications()
            == runTask(notices.notificationSummary()).unreadCount;
    }));
    const qint64 listed = m_b->chats()->chatUnreadCount();
    QCOMPARE(m_b->badgeCount(QStringLiteral("chats")), listed);
    QStringList disagreements;
    const QMetaObject::Connection watch = connect(m_b.get(), &VeluntState::changed, this, [&] {
        const qint64 badge = m_b->badgeCount(QStringLiteral("chats"));
        if (badge != m_b->chats()->chatUnreadCount())
            disagreements.append(QStringLiteral("%1 against %2, %3 notifications")
                                     .arg(badge)
                                     .arg(m_b->chats()->chatUnreadCount())
                                     .arg(m_b->notifications()->unreadNotifications()));
    });
    const qsizetype shown = m_b->chats()->openChatMessages().size();
    for (int i = 0; i < 5; ++i) {
        runTask(ChatApi(m_a->session()->api())
                    .sendMessage(
                        m_sharedId, QStringLiteral("while you read %1").arg(i), std::nullopt, {}));
        QVERIFY(waitUntil([&] {
            return m_b->chats()->openChatMessages().size() == shown + i + 1
                && m_b->notifications()->unreadNotifications()
                == runTask(notices.notificationSummary()).unreadCount;
        }));
    }
    QTest::qWait(300);
    disconnect(watch);
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(QLatin1String("; "))));
    QCOMPARE(m_b->badgeCount(QStringLiteral("chats")), listed);
    QCOMPARE(chatOf(*m_b, m_sharedId).unreadCount, 0);
}

// The first news of a chat Cid started with Ann is its summary: Ann's list
// shows it under its own title, not as a nameless group.
void LiveChatTest::aChatSomeoneElseStartedArrivesWithItsTitle()
{
    const QString chatId = createServerChat(*m_c, QStringLiteral("Cid asks"),
        { QStringLiteral("cid@example.com"), QStringLiteral("ann@example.com") });
    QVERIFY(!chatId.isEmpty());
    QVERIFY(!m_a->chats()->chatById(chatId).isValid());
    runTask(ChatApi(m_c->session()->api())
                .sendMessage(chatId, QStringLiteral("a question"), std::nullopt, {}));
    QVERIFY(waitUntil([&] {
        const DemoChat arrived = chatOf(*m_a, chatId);
        return arrived.title == QStringLiteral("Cid asks") && arrived.unreadCount == 1
            && arrived.lastMessagePreview == QStringLiteral("a question");
    }));
}

// Bob's list keeps only the newest messages of a long chat he has not opened;
// opening it shows the whole history, leaving it lets the older part go, and
// a message arriving meanwhile still moves its preview and unread count.
void LiveChatTest::aLongChatOpensWithItsWholeHistory()
{
    const QString longId = createServerChat(*m_a, QStringLiteral("A long one"),
        { QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
    QVERIFY(!longId.isEmpty());
    const qsizetype tail = ChatStore::closedChatTail;
    const int total = int(tail) * 2 + 5;
    ChatApi ann(m_a->session()->api());
    QStringList sent;
    for (int i = 0; i < total; ++i) {
        sent.append(
            runTask(ann.sendMessage(longId, QStringLiteral("line %1").arg(i), std::nullopt, {}))
                .id);
    }
    const auto ids = [](const QList<DemoMessage> &messages) {
        QStringList shown;
        for (const DemoMessage &message : messages)
            shown.append(message.id);
        return shown;
    };
    runTask(m_b->chats()->refreshChats());
    QVERIFY2(m_b->chats()->chatsNotice().isNull(), qPrintable(m_b->chats()->chatsNotice()));
    QCOMPARE(ids(chatOf(*m_b, longId).messages), sent.mid(total - tail));

    m_b->chats()->openChat(longId);
    m_b->chats()->listenToChat(longId);
    QVERIFY(waitUntil([&] { return ids(m_b->chats()->openChatMessages().items()) == sent; }));

    m_b->chats()->openChat(m_sharedId);
    m_b->chats()->listenToChat(m_sharedId);
    QCOMPARE(ids(chatOf(*m_b, longId).messages), sent.mid(total - tail));

    runTask(ann.sendMessage(longId, QStringLiteral("one more"), std::nullopt, {}));
    QVERIFY(waitUntil([&] {
        const DemoChat closed = chatOf(*m_b, longId);
        return closed.unreadCount == 1 && closed.lastMessagePreview == QStringLiteral("one more");
    }));
    QCOMPARE(ids(chatOf(*m_b, longId).messages), sent.mid(total - tail));
}

void LiveChatTest::cleanupTestCase()
{
    m_c.reset();
    m_b.reset();
    m_a.reset();
}

QTEST_GUILESS_MAIN(LiveChatTest)
#include "tst_live_chat.moc"
