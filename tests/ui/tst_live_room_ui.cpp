// The chats screen of one client while another member writes, both live on a
// real velunt-devserver: a reader scrolled back stays where they are while
// messages arrive (the room changes row by row, never by a reset), a reader at
// the newest message follows, and the open chat, its draft and its reply stay
// with their chat when the list reorders by activity.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "features/chats/chat_api.h"
#include "support/devserver_process.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"
#include "app/views/qml_modules.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

std::unique_ptr<VeluntState> liveState(const TestPlatform &platform, const QString &baseUrl)
{
    // The short intervals go in before testState builds the state from this platform. The wait
    // keeps a registration from overlapping the restore of a saved session.
    auto made = platform.make(baseUrl);
    made->realtime.heartbeat = 250ms;
    made->realtime.reconnectUnit = 100ms;
    auto state = testState(made);
    waitUntil([&] { return !state->restoringSession(); });
    return state;
}

// A missing or already deleted socket counts as not live, so tests can poll this while the channel
// is still connecting.
bool channelIsLive(VeluntState &state)
{
    const QPointer<QWebSocket> socket = state.realtime()->chatChannel().socket();
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

// Turns the mouse wheel over item, one notch at a time, until done holds.
bool wheelUntil(QQuickView &view, QQuickItem *item, int notch, const std::function<bool()> &done)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // done is checked before each notch, so nothing is sent when it already holds, and the loop
    // gives up after 100 notches. A positive notch scrolls towards the start, a negative one
    // towards the end.
    for (int step = 0; step < 100 && !done(); ++step) {
        QWheelEvent wheel(at, view.mapToGlobal(at), {}, QPoint(0, notch), Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        // Flickable reads the wheel's pace from the timestamps.
        wheel.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
        QCoreApplication::sendEvent(&view, &wheel);
        QTest::qWait(20);
    }
    // The view can glide on after the last notch. It has to come to rest first, and done must
    // still hold there.
    return QTest::qWaitFor([&] { return !item->property("moving").toBool(); }) && done();
}

} // namespace

// Both tests share the server, the two clients and the view, and they run in the order declared
// here. The second needs what the first leaves behind: the older chat open, and four new messages
// that make it the most recently active one.
class LiveRoomUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readerKeepsTheirPlaceWhileMessagesArrive();
    void openChatStaysWhenTheListReorders();

private:
    QString createChat(const QString &title);
    void bobSends(const QString &chatId, const QString &text);
    QQuickItem *find(const QString &name) { return findItem(m_view.contentItem(), name); }

    // Members are destroyed from the bottom up, so the view goes before the state it shows, and
    // the states go before their platforms and the server.
    DevServerProcess m_server { { QStringLiteral("--test-mode") } };
    TestPlatform m_annPlatform;
    TestPlatform m_bobPlatform;
    std::unique_ptr<VeluntState> m_ann;
    std::unique_ptr<VeluntState> m_bob;
    QQuickView m_view;
    QString m_olderId;
    QString m_newerId;
};

void LiveRoomUiTest::initTestCase()
{
    loadVeluntFonts();
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    m_ann = liveState(m_annPlatform, m_server.baseUrl());
    QVERIFY(
        registerThroughClient(*m_ann, QStringLiteral("ann@example.com"), QStringLiteral("ann")));
    m_bob = liveState(m_bobPlatform, m_server.baseUrl());
    QVERIFY(
        registerThroughClient(*m_bob, QStringLiteral("bob@example.com"), QStringLiteral("bob")));

    m_olderId = createChat(QStringLiteral("Older"));
    for (int i = 0; i < 60; ++i)
        bobSends(m_olderId, QStringLiteral("history %1").arg(i));
    m_newerId = createChat(QStringLiteral("Newer"));
    bobSends(m_newerId, QStringLiteral("latest news"));
    // Ann's list is loaded by hand before the screen exists. The last message went to the newer
    // chat, so it must come first.
    runTask(m_ann->chats()->refreshChats());
    QCOMPARE(m_ann->chats()->chats().at(0).id, m_newerId);
    QCOMPARE(m_ann->chats()->chats().at(1).id, m_olderId);

    m_ann->session()->setLanguage(QStringLiteral("en"));
    showScreen(m_view, m_ann.get(), QStringLiteral("Chats/ChatsScreen.qml"), QSize(1200, 800));
    QVERIFY(QTest::qWaitForWindowExposed(&m_view));
}

QString LiveRoomUiTest::createChat(const QString &title)
{
    return createServerChat(
        *m_bob, title, { QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") });
}

// Sends straight through Bob's API and returns once the request is done, so messages sent in a
// loop keep their order.
void LiveRoomUiTest::bobSends(const QString &chatId, const QString &text)
{
    runTask(ChatApi(m_bob->session()->api()).sendMessage(chatId, text, std::nullopt, QJsonArray()));
}

void LiveRoomUiTest::readerKeepsTheirPlaceWhileMessagesArrive()
{
    QmlWarningGuard guard;
    QTest::mouseClick(&m_view, Qt::LeftButton, {},
        find(QStringLiteral("chatEntry_") + m_olderId)->mapToScene(QPointF(20, 20)).toPoint());
    QTRY_COMPARE(m_ann->chats()->openChatId(), m_olderId);
    QTRY_COMPARE(m_ann->chats()->openChatMessages().size(), 60);
    // The channel must be connected before Bob writes, or the test would not show messages
    // arriving live.
    QTRY_VERIFY(channelIsLive(*m_ann));
    QQuickItem *list = find(QStringLiteral("messageList"));
    QTRY_VERIFY(list->property("atYEnd").toBool());

    // Scrolled back to the start of the chat, as a reader would with the wheel.
    QVERIFY(wheelUntil(m_view, list, 120, [&] { return list->property("atYBeginning").toBool(); }));
    // Lets the layout settle, so contentY below is the resting position and not a value from the
    // middle of a movement.
    QTest::qWait(300);
    const double readingAt = list->property("contentY").toDouble();
    // The item itself is kept, not its id: finding the same pointer after the new messages shows
    // that the bubble was not rebuilt.
    QQuickItem *firstBubble
        = find(QStringLiteral("bubble_") + m_ann->chats()->openChatMessages().at(0).id);
    QVERIFY(firstBubble);

    // A model reset could end at the same row count and position, so it is counted on its own.
    QSignalSpy resets(&m_ann->chats()->openChatMessages(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < 3; ++i)
        bobSends(m_olderId, QStringLiteral("while you read %1").arg(i));
    QTRY_COMPARE(m_ann->chats()->openChatMessages().size(), 63);
    QTest::qWait(200);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(list->property("contentY").toDouble(), readingAt);
    QCOMPARE(
        find(QStringLiteral("bubble_") + m_ann->chats()->openChatMessages().at(0).id), firstBubble);

    // Back at the newest message, the room follows what arrives.
    QVERIFY(wheelUntil(m_view, list, -120, [&] { return list->property("atYEnd").toBool(); }));
    QTest::qWait(300);
    bobSends(m_olderId, QStringLiteral("and one more"));
    QTRY_COMPARE(m_ann->chats()->openChatMessages().size(), 64);
    // Index 63 is the 64th message: 60 of history, 3 sent during reading and this one.
    QTRY_VERIFY(find(QStringLiteral("bubble_") + m_ann->chats()->openChatMessages().at(63).id));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    QCOMPARE(guard.warnings(), QStringList());
}

void LiveRoomUiTest::openChatStaysWhenTheListReorders()
{
    QmlWarningGuard guard;
    QCOMPARE(m_ann->chats()->openChatId(), m_olderId);
    // A draft and a reply target in the open chat.
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    for (const QChar c : QStringLiteral("draft"))
        QTest::keyClick(&m_view, c.toLatin1());
    QObject *composer = m_view.rootObject()->findChild<QObject *>(QStringLiteral("chatComposer"));
    QVERIFY(composer);
    // The history was sent in order from 0, so index 10 holds the text "history 10" that is quoted
    // below.
    const QString answered = m_ann->chats()->openChatMessages().at(10).id;
    QVERIFY(QMetaObject::invokeMethod(composer, "replyTo", Q_ARG(QString, answered),
        Q_ARG(QString, QStringLiteral("history 10")), Q_ARG(QVariant, QVariant(QVariantList()))));
    QCOMPARE(composer->property("replyToId").toString(), answered);

    // The older chat was active last, so the server now lists it first.
    runTask(m_ann->chats()->refreshChats());
    QCOMPARE(m_ann->chats()->chats().at(0).id, m_olderId);
    // This moves the open chat from row 0 to row 1. A screen that tracked the open chat by row
    // would now switch to the other one.
    bobSends(m_newerId, QStringLiteral("the newer chat moves up"));
    runTask(m_ann->chats()->refreshChats());
    QCOMPARE(m_ann->chats()->chats().at(0).id, m_newerId);

    QTest::qWait(200);
    QCOMPARE(m_ann->chats()->openChatId(), m_olderId);
    QCOMPARE(m_ann->realtime()->boundChatId().value_or(QString()), m_olderId);
    QCOMPARE(field->property("text").toString(), QStringLiteral("draft"));
    QCOMPARE(composer->property("replyToId").toString(), answered);
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(LiveRoomUiTest)
#include "tst_live_room_ui.moc"
