// The chats destination: the composer's keys and buttons, voice messages,
// spoilers, replying by swipe and by the actions sheet, forwarding, the chat
// list and its selection (with the chat channel bound once per change), the
// empty state, the status strip, the layout at each window size, keyboard use,
// and a long chat that stays lazy. Any QML warning fails a test.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/canned_server.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStyleHints>
#include <QtTest>

namespace {

// Drives the chats screen through synthesized mouse and key events and checks the outcome on two
// sides: the drawn items, looked up by objectName, and the chat list held by the state. Every test
// builds its own ChatsView, which joins a canned loopback server, a state and a window, so no chat
// data passes from one test to the next. Appearance settings go in before show(), and items are
// looked up after it. Creation, animation and requests finish later than the event that starts
// them, so checks poll with the QTRY macros, and sheets are clicked only once settled() holds.
int countItems(QQuickItem *root, const QString &prefix)
{
    int count = root->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        count += countItems(child, prefix);
    return count;
}

// Scene coordinates start at the window's top left corner and grow downward, so rectangles of
// items with different parents can be compared with one another and with the window's own
// rectangle. Transforms on the way up are included, so an item still sliding in reports where it
// is now.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Fills only the three fields the tests compare and leaves the others at their defaults. Tests
// that need spoiler ranges add them to the returned message.
DemoMessage message(const QString &id, const QString &author, const QString &text)
{
    DemoMessage made;
    made.id = id;
    made.author = author;
    made.text = text;
    return made;
}

// Without messages the chat is an empty room. Unread counts and server previews are set by the
// tests on the finished list, before it is handed to ChatsView.
DemoChat chat(const QString &id, const QString &title, QList<DemoMessage> messages = {})
{
    DemoChat made;
    made.id = id;
    made.title = title;
    made.isGroup = true;
    made.messages = std::move(messages);
    return made;
}

// Marks the characters from start up to, but not including, end. In "the butler did it" the range
// 4 to 10 covers "butler": b is character 4 and r is character 9.
DemoRichRange spoiler(qint64 start, qint64 end)
{
    DemoRichRange range;
    range.type = QStringLiteral("spoiler");
    range.start = start;
    range.end = end;
    return range;
}

// The chats screen alone in a window, on a state whose server answers every
// request with an empty list (an empty object for the user), so nothing leaves
// the loopback. Signed out, sends and forwards stay local; signed in, a sent
// message may be refused.
struct ChatsView
{
    // Read by the server's handler at the time of a request, so a test may switch it on after
    // construction, as long as it does so before the send that is to be refused.
    bool refuseMessages = false;
    // The handler keeps a pointer to this object, so a ChatsView has to stay where it was built.
    // The user lookup is matched first because it needs an object as its answer, while the last
    // line answers everything else with a list.
    CannedServer server { [this](const RecordedRequest &request) {
        if (request.path.startsWith(QLatin1String("/api/auth/me")))
            return CannedAnswer { 200, "{}", {}, 0 };
        // Only posting a message is refused. Reading the same path still gets the empty list, so
        // opening a chat works while sends fail.
        if (refuseMessages && request.method == "POST"
            && request.path.endsWith(QLatin1String("/messages")))
            return CannedAnswer { 400, R"({"detail":"message_too_long"})", {}, 0 };
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    TestPlatform platform;
    // Shares the recorder the platform hands to the state. Tests clear its played list just before
    // the gesture they examine, then compare the whole list, which catches extra feedback as well
    // as missing feedback.
    std::shared_ptr<RecordingHaptics> haptics = platform.haptics;
    // Members are destroyed in reverse order: the window goes first, then the state its screen
    // works on, then the platform and the server. Moving view above state would leave a live
    // screen on a dead state.
    std::unique_ptr<VeluntState> state;
    QQuickView view;

    explicit ChatsView(QList<DemoChat> chats, bool signedIn = false)
    {
        state = testState(platform.make(server.baseUrl()));
        // Restoring the session finishes after the state is made. Sign-in, language and chats are
        // put in place after this wait, so that they are applied to a state that has come to rest.
        waitUntil([&] { return !state->restoringSession(); });
        if (signedIn)
            signInLocally(*state);
        // The tests compare English wording such as "Microphone", "Syncing chats" and "No messages
        // yet", so the result must not depend on the machine's locale.
        state->session()->setLanguage(QStringLiteral("en"));
        // The list is complete before a screen exists, so show() starts with these chats and opens
        // the first of them.
        state->chats()->mutableChats().replaceAll(std::move(chats));
        state->chats()->notifyListeners();
    }

    // True only if the QML produced a root object and the window is both exposed and active. The
    // root is tested first, so a screen that failed to load returns at once instead of waiting for
    // the window. Activity matters because keyboard focus inside the scene depends on it. The
    // default size is the "desktop" row of the layout test, with the list beside the room.
    bool show(QSize size = QSize(1440, 900))
    {
        showScreen(view, state.get(), QStringLiteral("Chats/ChatsScreen.qml"), size);
        return view.rootObject() && QTest::qWaitForWindowExposed(&view)
            && QTest::qWaitForWindowActive(&view);
    }

    // From the window's content item, so open sheets are found too.
    QQuickItem *find(const QString &name) const { return findItem(view.contentItem(), name); }
    QQuickItem *field() const { return find(QStringLiteral("composerField")); }
    // Takes a message id. The result is null while the message list has made no bubble for that
    // message, so callers wait for it before using the pointer.
    QQuickItem *bubble(const QString &id) const { return find(QStringLiteral("bubble_") + id); }
    // isVisible() already takes hidden ancestors into account, but opacity() is the item's own
    // value and is not inherited. Position is not looked at, so an item outside the window counts
    // as shown; settled() adds that check.
    bool shows(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() && item->opacity() > 0;
    }
    // Shown and wholly inside the window: a sheet that finished sliding in.
    bool settled(const QString &name) const
    {
        // The item may be null here. shows() comes first in the condition below and is false for a
        // missing item, which keeps sceneRect() from being called on it.
        QQuickItem *item = find(name);
        return shows(name) && QRectF(0, 0, view.width(), view.height()).contains(sceneRect(item));
    }

    QPoint centre(QQuickItem *item) const { return drawnCentre(item); }
    // The event goes to a point of the window, not to the item itself, so whatever lies on top
    // there gets it. This is why tests wait for a sheet to disappear before clicking what was
    // beneath it.
    void click(QQuickItem *item) { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(item)); }
    void longPress(QQuickItem *item)
    {
        // The point is taken once. Press and release then share a position even if the item scales
        // or moves while it is held, and the gesture cannot turn into a drag.
        const QPoint at = centre(item);
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        // Waits 200 ms beyond the platform's press-and-hold time, so the hold has been recognised
        // before the button is released.
        QTest::qWait(qGuiApp->styleHints()->mousePressAndHoldInterval() + 200);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    }
    // Moves in twelve steps with 16 ms between them, so the handlers see a gradual movement. The
    // step is an integer division: for dx = -150 it is -12, which makes 144 pixels in all, while
    // -36 gives -3 and exactly 36 pixels.
    void drag(QQuickItem *item, int dx)
    {
        QPoint at = centre(item);
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        for (int step = 0; step < 12; ++step) {
            at.rx() += dx / 12;
            QTest::mouseMove(&view, at, 16);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at, 16);
    }
    // Types into whatever has focus.
    void keys(const QString &text)
    {
        // Each character becomes one key click through toLatin1(), so the text has to stay within
        // Latin-1. Focus is left alone, which lets a test prove that the field took the keyboard
        // by itself.
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
    }
    // Forces focus to the composer and adds to what the field already holds, without clearing it.
    // The composer must exist. Use keys() instead where the focus itself is under test.
    void type(const QString &text)
    {
        field()->forceActiveFocus();
        keys(text);
    }
    QString fieldText() const { return field()->property("text").toString(); }
    // Takes a position in the state's chat list, not a chat id. The result refers into that list,
    // so a message needed after the next change has to be copied, as the tests do with sent and
    // copy.
    const QList<DemoMessage> &messagesOf(int row) const
    {
        return state->chats()->chats().at(row).messages;
    }
    // Counts the read requests the server received for one chat. Opening a chat sends one in the
    // signed-in selection test, so the number tells how often the chat was bound.
    int readMarks(const QString &chatId) const
    {
        return server.count(QStringLiteral("/api/chats/") + chatId + QStringLiteral("/read"));
    }
};

// The base for many of the counts below: row 0 (c1) holds two messages and is open at the start,
// row 1 (c2) holds one. A send into c1 therefore shows up as size 3, and a send or forward into c2
// as size 2.
QList<DemoChat> twoChats()
{
    return {
        chat(QStringLiteral("c1"), QStringLiteral("Rudo"),
            { message(QStringLiteral("m1"), QStringLiteral("rudo"), QStringLiteral("Hi there")),
                message(QStringLiteral("m2"), QStringLiteral("me"), QStringLiteral("Hello")) }),
        chat(QStringLiteral("c2"), QStringLiteral("Core"),
            { message(QStringLiteral("m3"), QStringLiteral("team"), QStringLiteral("Build")) })
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once for each row.
class ChatsUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void blanksKeepTheMicrophone();
    void enterSendsOrBreaksTheLine_data();
    void enterSendsOrBreaksTheLine();
    void longPressReadiesAVoiceMessage();
    void swipeRepliesInItsDirectionOnly_data();
    void swipeRepliesInItsDirectionOnly();
    void aReplyTakesTheKeyboard_data();
    void aReplyTakesTheKeyboard();
    void eachChatKeepsItsOwnDraft();
    void spoilersStayRevealedPerMessage();
    void aRefusedMessageIsSentAgainOrDropped();
    void forwardNeedsAChosenChat();
    void forwardRowsShowEachChatsPreview();
    void previewsHideSpoilers();
    void selectionBindsTheOpenChatOncePerChange();
    void chatCardsShowPreviewAndUnread();
    void aDragOnACardScrollsWithoutOpeningIt();
    void emptyListOffersToCreateAChat();
    void statusStripShowsSyncAndNotice();
    void layoutFollowsTheWindow_data();
    void layoutFollowsTheWindow();
    void joinedCallShowsItsMediaAboveTheMessages();
    void keyboardOpensChatsAndReachesTheComposer();
    void longChatStaysLazyAndFollowsNewMessages();
    void aRoomAtItsEndStaysThere_data();
    void aRoomAtItsEndStaysThere();
};

// Runs once before the tests. The style has to be chosen before any QML that imports Qt Quick
// Controls is loaded, and the fonts must be there before text is measured, since the layout test
// compares bubble widths.
void ChatsUiTest::initTestCase()
{
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void ChatsUiTest::blanksKeepTheMicrophone()
{
    // Created before the state and the screen, so that warnings raised while the QML loads are
    // collected too.
    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    QVERIFY(chats.show(QSize(400, 820)));
    QTRY_VERIFY(chats.field());
    QQuickItem *send = chats.find(QStringLiteral("sendButton"));
    QQuickItem *mic = chats.find(QStringLiteral("micButton"));

    chats.type(QStringLiteral("   "));
    QCOMPARE(chats.fieldText(), QStringLiteral("   "));
    // Ctrl+Enter sends in both input modes, so it is the key that would send the blanks if the
    // composer let them through.
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::ControlModifier);
    // The microphone and the send button change places with an animation. A scale of 1 means the
    // change is complete and the button has its full size.
    QTRY_VERIFY(mic->isVisible() && mic->scale() == 1);
    QVERIFY(!send->isEnabled());
    QCOMPARE(chats.messagesOf(0).size(), 2); // nothing was sent

    // A tap on the idle glyph switches between microphone and camera.
    QCOMPARE(QAccessible::queryAccessibleInterface(mic)->text(QAccessible::Name),
        QStringLiteral("Microphone"));
    chats.click(mic);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(mic)->text(QAccessible::Name),
        QStringLiteral("Camera"));

    // The three blanks are still in the field, so it now holds four blanks, "hi" and one more
    // blank. The stored message is compared with "hi", which shows that both ends are trimmed on
    // sending.
    chats.type(QStringLiteral(" hi "));
    QTRY_VERIFY(send->isEnabled() && send->scale() == 1);
    // Clicked only after the scale has reached 1, so the press lands on a button that is fully
    // grown.
    chats.click(send);
    QTRY_COMPARE(chats.messagesOf(0).size(), 3);
    QCOMPARE(chats.messagesOf(0).last().text, QStringLiteral("hi"));
    QCOMPARE(chats.fieldText(), QString());
    QTRY_VERIFY(!mic->isVisible() || mic->scale() > 0);
    QCOMPARE(guard.warnings(), QStringList());
}

// The table fixes three rules: Ctrl+Enter sends in both modes, a plain Enter sends only in
// "classic", and Shift+Enter breaks the line there. The modifiers are stored as int because QFETCH
// has to name exactly the type the column was declared with.
void ChatsUiTest::enterSendsOrBreaksTheLine_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sends");
    QTest::newRow("word, Ctrl+Enter") << "word" << int(Qt::ControlModifier) << true;
    QTest::newRow("word, Enter") << "word" << int(Qt::NoModifier) << false;
    QTest::newRow("classic, Ctrl+Enter") << "classic" << int(Qt::ControlModifier) << true;
    QTest::newRow("classic, Enter") << "classic" << int(Qt::NoModifier) << true;
    QTest::newRow("classic, Shift+Enter") << "classic" << int(Qt::ShiftModifier) << false;
}

void ChatsUiTest::enterSendsOrBreaksTheLine()
{
    QFETCH(QString, mode);
    QFETCH(int, modifiers);
    QFETCH(bool, sends);

    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    // Set before the screen is created, so the composer starts out in the mode under test.
    chats.state->appearance()->setInputMode(mode);
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.field());
    chats.type(QStringLiteral("one"));
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    if (sends) {
        QTRY_COMPARE(chats.messagesOf(0).size(), 3);
        QCOMPARE(chats.messagesOf(0).last().text, QStringLiteral("one"));
        QCOMPARE(chats.fieldText(), QString());
    } else {
        // Uses keys() so that focus is not forced back. The text "one\ntwo" then proves two things
        // at once: Enter inserted a line break, and the field kept the keyboard.
        chats.keys(QStringLiteral("two"));
        QCOMPARE(chats.fieldText(), QStringLiteral("one\ntwo"));
        QCOMPARE(chats.messagesOf(0).size(), 2);
    }
    QCOMPARE(guard.warnings(), QStringList());
}

// A voice message needs no text: holding the microphone readies it, and the send button then works
// on an empty field. The reply target chosen beforehand has to travel with it, and sending has to
// clear both.
void ChatsUiTest::longPressReadiesAVoiceMessage()
{
    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    QVERIFY(chats.show(QSize(400, 820)));
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    QVERIFY(!chats.shows(QStringLiteral("voiceWave")));

    // Answer m1 through the actions sheet, then hold the microphone.
    chats.longPress(findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox")));
    // The sheet slides in, so its button is clicked only once it lies wholly inside the window.
    QTRY_VERIFY(chats.settled(QStringLiteral("messageReply")));
    chats.click(chats.find(QStringLiteral("messageReply")));
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    // An open sheet lies above the composer and could take the press meant for the microphone.
    QTRY_VERIFY(!chats.shows(QStringLiteral("messageActionsSheet")));

    // Drops feedback from the earlier long press on the bubble, so the comparison below covers the
    // microphone alone.
    chats.haptics->played.clear();
    chats.longPress(chats.find(QStringLiteral("micButton")));
    QTRY_VERIFY(chats.shows(QStringLiteral("voiceWave")));
    QCOMPARE(chats.haptics->played, QList<HapticFeedback> { HapticFeedback::MediumImpact });
    QQuickItem *send = chats.find(QStringLiteral("sendButton"));
    QTRY_VERIFY(send->isEnabled() && send->scale() == 1);

    chats.click(send);
    QTRY_COMPARE(chats.messagesOf(0).size(), 3);
    // A copy, because the reference from messagesOf() points into a list that may change while the
    // checks below wait.
    const DemoMessage sent = chats.messagesOf(0).last();
    QCOMPARE(sent.text, QStringLiteral("Voice message"));
    QCOMPARE(sent.replyToId, std::optional<QString>(QStringLiteral("m1")));
    QTRY_VERIFY(!chats.shows(QStringLiteral("voiceWave")));
    QTRY_VERIFY(!chats.shows(QStringLiteral("replyPreview")));
    QCOMPARE(guard.warnings(), QStringList());
}

// The drag must match the setting's direction and also be long enough. A dx of 150 moves the
// pointer 144 pixels and replies; the 36 pixels of the last row go the right way but are too
// short.
void ChatsUiTest::swipeRepliesInItsDirectionOnly_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("replies");
    QTest::newRow("left setting, drag left") << "left" << -150 << true;
    QTest::newRow("left setting, drag right") << "left" << 150 << false;
    QTest::newRow("right setting, drag right") << "right" << 150 << true;
    QTest::newRow("right setting, drag left") << "right" << -150 << false;
    QTest::newRow("left setting, short drag") << "left" << -36 << false;
}

void ChatsUiTest::swipeRepliesInItsDirectionOnly()
{
    QFETCH(QString, direction);
    QFETCH(int, dx);
    QFETCH(bool, replies);

    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    chats.state->appearance()->setReplySwipe(direction);
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    QQuickItem *box = findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox"));
    // Until the bubble has been laid out, its x is not yet its resting place. Reading restingX
    // earlier would make the spring-back check compare with the wrong position.
    QTRY_VERIFY(box->width() > 0);
    const double restingX = box->x();

    chats.haptics->played.clear();
    chats.drag(box, dx);
    // The bubble always springs back to its place.
    QTRY_COMPARE(box->x(), restingX);
    QVERIFY(chats.bubble(QStringLiteral("m1")));
    // The bubble is back in place by now. The extra 100 ms gives a wrongly started reply time to
    // appear before its absence is checked.
    if (!replies) {
        QTest::qWait(100);
        QVERIFY(!chats.shows(QStringLiteral("replyPreview")));
        QCOMPARE(chats.haptics->played, QList<HapticFeedback>());
        return;
    }
    // Exactly one click is expected: moving on past the point where the reply is triggered must
    // not repeat it.
    QCOMPARE(chats.haptics->played, QList<HapticFeedback> { HapticFeedback::SelectionClick });
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    QCOMPARE(chats.find(QStringLiteral("replyPreviewText"))->property("text").toString(),
        QStringLiteral("Hi there"));

    chats.type(QStringLiteral("sure"));
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(chats.messagesOf(0).size(), 3);
    // replyToId is optional, so the expected id is wrapped as well; an answer sent without a
    // target would compare as unequal.
    QCOMPARE(chats.messagesOf(0).last().replyToId, std::optional<QString>(QStringLiteral("m1")));
    QTRY_VERIFY(!chats.shows(QStringLiteral("replyPreview")));
    // The sent answer shows its reply marker.
    QTRY_VERIFY(chats.bubble(chats.messagesOf(0).last().id));
    QVERIFY(findItem(chats.bubble(chats.messagesOf(0).last().id), QStringLiteral("replyMarker"))
                ->isVisible());
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::aReplyTakesTheKeyboard_data()
{
    QTest::addColumn<bool>("bySwipe");
    QTest::newRow("actions sheet") << false;
    QTest::newRow("swipe") << true;
}

// Whatever had the keyboard before (here the chat list), the next keys after
// choosing to reply are the answer.
void ChatsUiTest::aReplyTakesTheKeyboard()
{
    QFETCH(bool, bySwipe);

    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    chats.state->appearance()->setReplySwipe(QStringLiteral("left"));
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    // Takes the keyboard away from the composer first. Without this, the focus check below could
    // pass merely because the field already had it.
    chats.find(QStringLiteral("chatList"))->forceActiveFocus();
    QQuickItem *box = findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox"));
    if (bySwipe) {
        // A drag to the left, to match the "left" setting above; the other direction would not
        // reply.
        chats.drag(box, -150);
    } else {
        QTest::mouseClick(&chats.view, Qt::RightButton, {}, chats.centre(box));
        QTRY_VERIFY(chats.settled(QStringLiteral("messageReply")));
        chats.click(chats.find(QStringLiteral("messageReply")));
        QTRY_VERIFY(!chats.shows(QStringLiteral("messageActionsSheet")));
    }
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    // The field must gain focus on its own, so the answer is typed with keys(). type() would force
    // the focus and hide a failure.
    QTRY_VERIFY(chats.field()->hasActiveFocus());
    chats.keys(QStringLiteral("sure"));
    QCOMPARE(chats.fieldText(), QStringLiteral("sure"));
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(chats.messagesOf(0).size(), 3);
    QCOMPARE(chats.messagesOf(0).last().replyToId, std::optional<QString>(QStringLiteral("m1")));
    QCOMPARE(guard.warnings(), QStringList());
}

// Text and reply target belong to the chat they were written in: another chat
// opens with its own, and coming back finds them as they were left. The voice
// message, like the glyph, belongs to the screen.
void ChatsUiTest::eachChatKeepsItsOwnDraft()
{
    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    chats.state->appearance()->setReplySwipe(QStringLiteral("left"));
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    // Gives c1 both parts of a draft, a reply to m1 and some text, so that the switches below can
    // show that the two are kept together.
    chats.drag(findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox")), -150);
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    chats.type(QStringLiteral("private plan"));

    chats.click(chats.find(QStringLiteral("chatEntry_c2")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("c2"));
    // c2 has no draft yet, so its composer opens empty and, as checked below, without a reply bar
    // or an enabled send button.
    QCOMPARE(chats.fieldText(), QString());
    QTRY_VERIFY(!chats.shows(QStringLiteral("replyPreview")));
    QVERIFY(!chats.find(QStringLiteral("sendButton"))->isEnabled());
    chats.type(QStringLiteral("for core"));

    chats.click(chats.find(QStringLiteral("chatEntry_c1")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("c1"));
    QCOMPARE(chats.fieldText(), QStringLiteral("private plan"));
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    QCOMPARE(chats.find(QStringLiteral("replyPreviewText"))->property("text").toString(),
        QStringLiteral("Hi there"));
    // Typing goes on where the draft ends.
    chats.type(QStringLiteral("!"));
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(chats.messagesOf(0).size(), 3);
    QCOMPARE(chats.messagesOf(0).last().text, QStringLiteral("private plan!"));
    QCOMPARE(chats.messagesOf(0).last().replyToId, std::optional<QString>(QStringLiteral("m1")));
    // c2 still has its single message: sending in c1 did not send the draft that waits in c2.
    QCOMPARE(chats.messagesOf(1).size(), 1);

    // Sent drafts are gone; the other chat's waits. A voice message readied
    // here still waits in the other chat.
    QQuickItem *mic = chats.find(QStringLiteral("micButton"));
    // The send button had the place until the draft went out. The hold below starts only once the
    // microphone is back at full size.
    QTRY_VERIFY(mic->isVisible() && mic->scale() == 1);
    chats.longPress(mic);
    QTRY_VERIFY(chats.shows(QStringLiteral("voiceWave")));
    chats.click(chats.find(QStringLiteral("chatEntry_c2")));
    QTRY_COMPARE(chats.fieldText(), QStringLiteral("for core"));
    QVERIFY(chats.shows(QStringLiteral("voiceWave")));
    chats.click(chats.find(QStringLiteral("chatEntry_c1")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("c1"));
    // The send cleared the text and reply kept for c1, so coming back restores neither of them.
    QCOMPARE(chats.fieldText(), QString());
    QVERIFY(!chats.shows(QStringLiteral("replyPreview")));
    QCOMPARE(guard.warnings(), QStringList());
}

// Reveals belong to a message and one of its spoilers, and they outlive the bubble that shows
// them. The test reveals one of two spoilers, then makes the list grow and be rebuilt, and expects
// the same one to be open.
void ChatsUiTest::spoilersStayRevealedPerMessage()
{
    QmlWarningGuard guard;
    DemoMessage secret = message(QStringLiteral("s1"), QStringLiteral("rudo"),
        QStringLiteral("The end: he was the cat all along"));
    // Spoilers are numbered by position in the text, not by their order in this list. Index 0 is
    // therefore the range 4 to 8, "end:", and index 1 is the range 9 to 33, "he was the cat all
    // along".
    secret.ranges = { spoiler(9, 33), spoiler(4, 8) }; // out of order on purpose
    ChatsView chats({ chat(QStringLiteral("c1"), QStringLiteral("Rudo"), { secret }) });
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.find(QStringLiteral("spoiler_s1_0")));
    QVERIFY(chats.find(QStringLiteral("spoiler_s1_1")));
    // A missing item counts as not revealed, so both spoilers are found first; otherwise the check
    // that neither is revealed would pass on an empty room.
    const auto revealed = [&](int k) {
        QQuickItem *item = chats.find(QStringLiteral("spoiler_s1_") + QString::number(k));
        return item && item->property("revealed").toBool();
    };
    QVERIFY(!revealed(0) && !revealed(1));
    const auto name = [&](int k) {
        QQuickItem *item = chats.find(QStringLiteral("spoiler_s1_") + QString::number(k));
        return QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name);
    };
    QCOMPARE(name(1), QStringLiteral("Spoiler")); // hidden text is not read out

    chats.click(chats.find(QStringLiteral("spoiler_s1_1")));
    QTRY_VERIFY(revealed(1));
    QVERIFY(!revealed(0));
    QCOMPARE(name(1), QStringLiteral("he was the cat all along"));

    // A new message arrives, then the list is rebuilt (every bubble created anew).
    chats.state->chats()->startSendChatMessage(
        QStringLiteral("c1"), QString(), QStringLiteral("wow"));
    QTRY_COMPARE(chats.state->chats()->openChatMessages().size(), 2);
    QVERIFY(revealed(1));
    // c1 is open already, yet opening it again creates its bubbles anew. A reveal kept inside a
    // bubble would be lost at this point.
    chats.state->chats()->openChat(QStringLiteral("c1"));
    QTRY_VERIFY(chats.find(QStringLiteral("spoiler_s1_1")));
    QVERIFY(revealed(1));
    QVERIFY(!revealed(0));

    // A second tap hides it again.
    chats.click(chats.find(QStringLiteral("spoiler_s1_1")));
    QTRY_VERIFY(!revealed(1));
    QCOMPARE(guard.warnings(), QStringList());
}

// The bubble's Retry and Delete reach the chat's outbox.
void ChatsUiTest::aRefusedMessageIsSentAgainOrDropped()
{
    QmlWarningGuard guard;
    // Signed in, because a signed-out send stays local and would never reach the server that
    // refuses it.
    ChatsView chats(twoChats(), true);
    chats.refuseMessages = true;
    QVERIFY(chats.show());
    const QString posts = QStringLiteral("/api/chats/c1/messages");
    chats.state->chats()->startSendChatMessage(
        QStringLiteral("c1"), QString(), QStringLiteral("The whole chapter"));
    QTRY_COMPARE(chats.server.count(posts), 1);
    // The refused message stays in the chat as its last entry. Its id is what ties the bubble to
    // its Retry and Delete buttons in the checks below.
    const QString id = chats.messagesOf(0).last().id;
    // The buttons are clicked once the bubble has made room for them: until
    // its next layout they may lie outside the window.
    const auto ready = [&](const QString &name) {
        QQuickItem *bubble = chats.bubble(id);
        QQuickItem *action = bubble ? findItem(bubble, name) : nullptr;
        return action && action->isVisible()
            && QRectF(0, 0, chats.view.width(), chats.view.height()).contains(sceneRect(action));
    };
    QTRY_VERIFY(ready(QStringLiteral("retryUnsent")));
    // The card goes on showing the last message the server has.
    const auto preview = [&] {
        return findItem(chats.find(QStringLiteral("chatEntry_c1")), QStringLiteral("chatPreview"))
            ->property("text")
            .toString();
    };
    QCOMPARE(preview(), QStringLiteral("Hello"));

    // The server still refuses, so the retry produces a second post and the message ends up unsent
    // again, which brings the buttons back for the delete step.
    chats.click(findItem(chats.bubble(id), QStringLiteral("retryUnsent")));
    QTRY_COMPARE(chats.server.count(posts), 2);
    QTRY_VERIFY(ready(QStringLiteral("deleteUnsent")));

    // Deleting removes the bubble and the stored message alike, so m2 is the last one again, as it
    // was before the send.
    chats.click(findItem(chats.bubble(id), QStringLiteral("deleteUnsent")));
    QTRY_VERIFY(!chats.bubble(id));
    QCOMPARE(chats.messagesOf(0).last().id, QStringLiteral("m2"));
    // Leaves time for a stray resend or a late update of the card before the preview and the
    // number of posts are compared.
    QTest::qWait(50);
    QCOMPARE(preview(), QStringLiteral("Hello"));
    QCOMPARE(chats.server.count(posts), 2);
    QCOMPARE(guard.warnings(), QStringList());
}

// Follows a forward from the sheet to the target chat. The confirm button is enabled only while at
// least one chat is ticked, and the copy goes to the ticked chat alone.
void ChatsUiTest::forwardNeedsAChosenChat()
{
    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    QVERIFY(chats.show(QSize(900, 1100)));
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));

    // The actions open by right click too.
    QTest::mouseClick(&chats.view, Qt::RightButton, {},
        chats.centre(findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox"))));
    QTRY_VERIFY(chats.settled(QStringLiteral("messageForward")));
    chats.click(chats.find(QStringLiteral("messageForward")));
    QTRY_VERIFY(chats.settled(QStringLiteral("forwardSheet")));
    QTRY_VERIFY(!chats.shows(QStringLiteral("messageActionsSheet")));

    QQuickItem *confirm = chats.find(QStringLiteral("forwardConfirm"));
    QVERIFY(!confirm->isEnabled());
    // A click on the disabled button must have no effect. The short wait gives a wrongly accepted
    // click time to start closing the sheet.
    chats.click(confirm);
    QTest::qWait(50);
    QVERIFY(chats.shows(QStringLiteral("forwardSheet")));

    // Every chat is offered, the source chat too.
    QVERIFY(chats.find(QStringLiteral("forwardRow_c1")));
    chats.haptics->played.clear();
    chats.click(chats.find(QStringLiteral("forwardRow_c2")));
    QTRY_VERIFY(confirm->isEnabled());
    QCOMPARE(chats.haptics->played, QList<HapticFeedback> { HapticFeedback::SelectionClick });
    // A second tap on the row takes the choice back, and with no chat left the button is disabled
    // again.
    chats.click(chats.find(QStringLiteral("forwardRow_c2"))); // untick
    QTRY_VERIFY(!confirm->isEnabled());
    chats.click(chats.find(QStringLiteral("forwardRow_c2")));
    QTRY_VERIFY(confirm->isEnabled());

    chats.click(confirm);
    QTRY_COMPARE(chats.messagesOf(1).size(), 2);
    QTRY_VERIFY(!chats.shows(QStringLiteral("forwardSheet")));
    // Copied out of the list, since the id is still needed after the target chat has been opened.
    const DemoMessage copy = chats.messagesOf(1).last();
    QCOMPARE(copy.text, QStringLiteral("Hi there"));
    QCOMPARE(copy.forwardedFromId, std::optional<QString>(QStringLiteral("m1")));
    // The source chat keeps its two messages, because only c2 was ticked.
    QCOMPARE(chats.messagesOf(0).size(), 2);

    // In the target chat the copy shows the forwarded marker above the reply marker.
    chats.click(chats.find(QStringLiteral("chatEntry_c2")));
    QTRY_VERIFY(chats.bubble(copy.id));
    QQuickItem *forwarded = findItem(chats.bubble(copy.id), QStringLiteral("forwardedMarker"));
    QQuickItem *reply = findItem(chats.bubble(copy.id), QStringLiteral("replyMarker"));
    QVERIFY(forwarded->isVisible() && reply->isVisible());
    // Downward is the larger y, so the lower edge of the upper marker must not pass the upper edge
    // of the lower one.
    QVERIFY(sceneRect(forwarded).bottom() <= sceneRect(reply).top());
    QCOMPARE(guard.warnings(), QStringList());
}

// The rows say what the chat list says: the server's preview of a chat whose
// messages are not loaded, and the newest message of one that filled up
// after the sheet was made.
void ChatsUiTest::forwardRowsShowEachChatsPreview()
{
    QmlWarningGuard guard;
    QList<DemoChat> list = twoChats();
    list.append(chat(QStringLiteral("c3"), QStringLiteral("Filled later")));
    // c2 has no messages loaded, only the server's summary, while c3 starts with neither. Together
    // with c1, whose messages are loaded, this covers three sources for a row's text.
    list[1].messages.clear();
    list[1].lastMessagePreview = QStringLiteral("from the summary");
    ChatsView chats(list);
    QVERIFY(chats.show(QSize(900, 1100)));
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    // Changes row 2 (c3) while the screen is already up. The messages are numbered 0 to 99, so its
    // row must say "message 99"; a preview computed when the screen was built would have missed
    // them.
    chats.state->chats()->mutableChats().update(2, [](DemoChat &filled) {
        for (int i = 0; i < 100; ++i)
            filled.messages.append(message(QStringLiteral("f") + QString::number(i),
                QStringLiteral("u2"), QStringLiteral("message %1").arg(i)));
    });

    QTest::mouseClick(&chats.view, Qt::RightButton, {},
        chats.centre(findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox"))));
    QTRY_VERIFY(chats.settled(QStringLiteral("messageForward")));
    chats.click(chats.find(QStringLiteral("messageForward")));
    QTRY_VERIFY(chats.settled(QStringLiteral("forwardSheet")));
    const auto rowPreview = [&](const QString &chatId) {
        return findItem(
            chats.find(QStringLiteral("forwardRow_") + chatId), QStringLiteral("forwardRowPreview"))
            ->property("text")
            .toString();
    };
    QCOMPARE(rowPreview(QStringLiteral("c1")), QStringLiteral("Hello"));
    QCOMPARE(rowPreview(QStringLiteral("c2")), QStringLiteral("from the summary"));
    QCOMPARE(rowPreview(QStringLiteral("c3")), QStringLiteral("message 99"));
    QCOMPARE(guard.warnings(), QStringList());
}

// The chat card, the forward sheet, the actions sheet and the reply bar show a
// message in one line; none of them may show a spoiler the room keeps blurred.
void ChatsUiTest::previewsHideSpoilers()
{
    QmlWarningGuard guard;
    DemoMessage secret = message(
        QStringLiteral("s1"), QStringLiteral("rudo"), QStringLiteral("the butler did it"));
    // Characters 4 to 9 are "butler", and the preview shows four blocks in their place. The four
    // letters of "cook" below get four blocks too, so the mask does not give away the length of
    // the hidden word.
    secret.ranges = { spoiler(4, 10) };
    DemoMessage question
        = message(QStringLiteral("s2"), QStringLiteral("rudo"), QStringLiteral("who? the cook"));
    question.ranges = { spoiler(9, 13) };
    // The chats end on different messages, so their expected previews differ: c1 ends on the
    // question, c2 on the secret.
    ChatsView chats({ chat(QStringLiteral("c1"), QStringLiteral("Rudo"), { secret, question }),
        chat(QStringLiteral("c2"), QStringLiteral("Core"), { secret }) });
    chats.state->appearance()->setReplySwipe(QStringLiteral("left"));
    QVERIFY(chats.show(QSize(900, 1100)));
    QTRY_VERIFY(chats.bubble(QStringLiteral("s2")));
    const QString hidden = QStringLiteral("the ▒▒▒▒ did it");
    const QString hiddenQuestion = QStringLiteral("who? the ▒▒▒▒");
    const auto text = [](QQuickItem *item) { return item->property("text").toString(); };
    const auto preview = [&](const QString &chatId) {
        return text(findItem(
            chats.find(QStringLiteral("chatEntry_") + chatId), QStringLiteral("chatPreview")));
    };
    QCOMPARE(preview(QStringLiteral("c1")), hiddenQuestion);
    QCOMPARE(preview(QStringLiteral("c2")), hidden);

    QQuickItem *box = findItem(chats.bubble(QStringLiteral("s1")), QStringLiteral("bubbleBox"));
    QTest::mouseClick(&chats.view, Qt::RightButton, {}, chats.centre(box));
    QTRY_VERIFY(chats.settled(QStringLiteral("messageForward")));
    // The sheet's accessible name carries the message text, so a screen reader would speak the
    // spoiler if it were not masked here as well.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(chats.find(QStringLiteral("messageActionsSheet")))
            ->text(QAccessible::Name),
        hidden);
    chats.click(chats.find(QStringLiteral("messageForward")));
    QTRY_VERIFY(chats.settled(QStringLiteral("forwardSheet")));
    const auto rowPreview = [&](const QString &chatId) {
        return text(findItem(chats.find(QStringLiteral("forwardRow_") + chatId),
            QStringLiteral("forwardRowPreview")));
    };
    QCOMPARE(rowPreview(QStringLiteral("c1")), hiddenQuestion);
    QCOMPARE(rowPreview(QStringLiteral("c2")), hidden);
    // Closes the sheet without forwarding, so both chats keep their messages and the room is free
    // for the next right click.
    QTest::keyClick(&chats.view, Qt::Key_Escape);
    QTRY_VERIFY(!chats.shows(QStringLiteral("forwardSheet")));

    QTest::mouseClick(&chats.view, Qt::RightButton, {}, chats.centre(box));
    QTRY_VERIFY(chats.settled(QStringLiteral("messageReply")));
    chats.click(chats.find(QStringLiteral("messageReply")));
    QTRY_VERIFY(chats.shows(QStringLiteral("replyPreview")));
    QCOMPARE(text(chats.find(QStringLiteral("replyPreviewText"))), hidden);

    // A swipe answers the other message; the reply bar follows it.
    QTRY_VERIFY(!chats.shows(QStringLiteral("messageActionsSheet")));
    // The reply bar is already open for s1. The swipe must replace its target, not merely open the
    // bar, and the masked text of s2 shows that it did.
    chats.drag(findItem(chats.bubble(QStringLiteral("s2")), QStringLiteral("bubbleBox")), -150);
    QTRY_COMPARE(text(chats.find(QStringLiteral("replyPreviewText"))), hiddenQuestion);
    QCOMPARE(guard.warnings(), QStringList());
}

// Binding is observed through read requests: a change of the open chat must cause exactly one, and
// anything else none. The test is signed in so that these requests reach the server.
void ChatsUiTest::selectionBindsTheOpenChatOncePerChange()
{
    QmlWarningGuard guard;
    QList<DemoChat> list = {
        chat(QStringLiteral("s1"), QStringLiteral("One"),
            { message(QStringLiteral("a"), QStringLiteral("u2"), QStringLiteral("first")) }),
        chat(QStringLiteral("s2"), QStringLiteral("Two"),
            { message(QStringLiteral("b"), QStringLiteral("u2"), QStringLiteral("second")),
                message(QStringLiteral("c"), QStringLiteral("me"), QStringLiteral("third")) }),
        chat(QStringLiteral("s3"), QStringLiteral("Three")),
    };
    list[1].unreadCount = 4;
    ChatsView chats(list, true);
    QVERIFY(chats.show());
    // The first chat is opened by the screen itself, without a click, and that already counts as
    // one binding.
    QTRY_COMPARE(chats.readMarks(QStringLiteral("s1")), 1);
    QCOMPARE(chats.state->chats()->openChatId(), QStringLiteral("s1"));
    QCOMPARE(chats.state->chats()->openChatMessages().size(), 1);

    // Updates that keep the open chat bind nothing again: notifications, rows
    // changing in place, a refresh that returns the same chats.
    for (int i = 0; i < 3; ++i)
        chats.state->chats()->notifyListeners();
    chats.state->chats()->mutableChats().update(2, [](DemoChat &c) { c.unreadCount = 2; });
    // Passes a copy of the current rows, since the source is the very list being replaced. The ids
    // are the same, so the selection has no reason to move.
    chats.state->chats()->mutableChats().replaceAll(
        QList<DemoChat>(chats.state->chats()->chats().items()));
    // A superfluous request would arrive late. The wait gives it time to reach the server, so that
    // the count below means something.
    QTest::qWait(300);
    QCOMPARE(chats.readMarks(QStringLiteral("s1")), 1);

    chats.click(chats.find(QStringLiteral("chatEntry_s2")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("s2"));
    QTRY_COMPARE(chats.readMarks(QStringLiteral("s2")), 1);
    QCOMPARE(chats.state->chats()->openChatMessages().size(), 2);
    QTRY_VERIFY(chats.bubble(QStringLiteral("c")));
    // The chat started with four unread messages; opening it clears the count in the state.
    QCOMPARE(chats.state->chats()->chats().at(1).unreadCount, 0);

    // The list shrinks under the selection (s3 open): the last chat opens.
    chats.click(chats.find(QStringLiteral("chatEntry_s3")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("s3"));
    QCOMPARE(chats.state->chats()->openChatMessages().size(), 0);
    // Removes s3, the last of three rows. The open position 2 no longer exists, so the selection
    // falls back to position 1, which is s2.
    chats.state->chats()->mutableChats().removeAt(2);
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("s2"));
    // s2 is bound a second time, after its click earlier. The totals below then show that neither
    // of the other chats was bound again.
    QTRY_COMPARE(chats.readMarks(QStringLiteral("s2")), 2);
    QTest::qWait(300);
    QCOMPARE(chats.readMarks(QStringLiteral("s2")), 2);
    QCOMPARE(chats.readMarks(QStringLiteral("s1")), 1);
    QCOMPARE(chats.readMarks(QStringLiteral("s3")), 1);
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::chatCardsShowPreviewAndUnread()
{
    QmlWarningGuard guard;
    QList<DemoChat> list = {
        chat(QStringLiteral("p1"), QStringLiteral("Preview"),
            { message(QStringLiteral("a"), QStringLiteral("u2"), QStringLiteral("older")) }),
        chat(QStringLiteral("p2"), QStringLiteral("Last message"),
            { message(QStringLiteral("b"), QStringLiteral("u2"), QStringLiteral("latest")) }),
        chat(QStringLiteral("p3"), QStringLiteral("Empty")),
    };
    // p1 has a loaded message too, "older", so this shows that the server's preview takes
    // precedence. p2 falls back to its newest message, and p3, with neither, to the placeholder
    // text.
    list[0].lastMessagePreview = QStringLiteral("from the server");
    // Tests both sides of the badge's limit: 99 is written out, 100 becomes "99+", and p3 with no
    // unread messages hides its badge.
    list[0].unreadCount = 99;
    list[1].unreadCount = 100;
    ChatsView chats(list);
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.find(QStringLiteral("chatEntry_p3")));

    const QStringList previews = { QStringLiteral("from the server"), QStringLiteral("latest"),
        QStringLiteral("No messages yet") };
    const QStringList badges = { QStringLiteral("99"), QStringLiteral("99+"), QString() };
    for (int row = 0; row < 3; ++row) {
        // Rows count from 0 and the ids from 1, so row 0 is p1.
        QQuickItem *entry = chats.find(QStringLiteral("chatEntry_p") + QString::number(row + 1));
        QCOMPARE(findItem(entry, QStringLiteral("chatPreview"))->property("text").toString(),
            previews[row]);
        QQuickItem *badge = findItem(entry, QStringLiteral("chatUnread"));
        QCOMPARE(badge->isVisible(), !badges[row].isEmpty());
        if (badge->isVisible())
            QCOMPARE(badge->childItems().first()->property("text").toString(), badges[row]);
    }
    // The open chat is tinted; the others are not.
    QCOMPARE(chats.find(QStringLiteral("chatEntry_p1"))->property("open").toBool(), true);
    QCOMPARE(chats.find(QStringLiteral("chatEntry_p2"))->property("open").toBool(), false);
    QCOMPARE(guard.warnings(), QStringList());
}

// The cards take their taps (so a dialog above them is not tapped through),
// yet a drag that starts on a card still scrolls the list and opens nothing.
void ChatsUiTest::aDragOnACardScrollsWithoutOpeningIt()
{
    QmlWarningGuard guard;
    QList<DemoChat> list;
    // Forty cards are more than the window can show, so the list has something to scroll.
    for (int i = 0; i < 40; ++i)
        list.append(
            chat(QStringLiteral("d") + QString::number(i), QStringLiteral("Chat %1").arg(i)));
    ChatsView chats(list);
    QVERIFY(chats.show());
    QQuickItem *chatList = chats.find(QStringLiteral("chatList"));
    QTRY_VERIFY(chats.find(QStringLiteral("chatEntry_d2")));
    const double before = chatList->property("contentY").toDouble();

    QPoint at = chats.centre(chats.find(QStringLiteral("chatEntry_d2")));
    QTest::mousePress(&chats.view, Qt::LeftButton, {}, at);
    // Ten steps of 30 pixels move the pointer 300 pixels up. Part of that goes into recognising
    // the drag, so the check below asks only for more than 100 pixels of scrolling.
    for (int step = 0; step < 10; ++step) {
        at.ry() -= 30;
        QTest::mouseMove(&chats.view, at, 16);
    }
    QTest::mouseRelease(&chats.view, Qt::LeftButton, {}, at, 16);
    // The list may coast on after the release; its position is read once it has come to rest.
    QTRY_VERIFY(!chatList->property("moving").toBool());
    QVERIFY(chatList->property("contentY").toDouble() > before + 100);
    // d0 was opened when the screen appeared. The drag began on d2, so a press mistaken for a tap
    // would have opened that one.
    QCOMPARE(chats.state->chats()->openChatId(), QStringLiteral("d0"));
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::emptyListOffersToCreateAChat()
{
    QmlWarningGuard guard;
    ChatsView chats({});
    QVERIFY(chats.show(QSize(400, 820)));
    QTRY_VERIFY(chats.shows(QStringLiteral("emptyChatsPanel")));
    QCOMPARE(chats.find(QStringLiteral("noChatsTitle"))->property("text").toString(),
        QStringLiteral("No chats yet"));
    QVERIFY(!chats.shows(QStringLiteral("chatRoom")));
    QVERIFY(!chats.shows(QStringLiteral("chatList")));
    QVERIFY(!chats.shows(QStringLiteral("chatStatusStrip")));

    chats.click(chats.find(QStringLiteral("createChatButton")));
    QTRY_COMPARE(chats.state->chats()->chats().size(), 1);
    // The new chat opens at once.
    const QString created = chats.state->chats()->chats().at(0).id;
    // Signed out, the chat is created without the server, and its id carries the "local-" prefix.
    QVERIFY(created.startsWith(QLatin1String("local-")));
    QTRY_COMPARE(chats.state->chats()->openChatId(), created);
    QTRY_VERIFY(chats.shows(QStringLiteral("chatRoom")));
    QVERIFY(!chats.shows(QStringLiteral("emptyChatsPanel")));
    QVERIFY(chats.find(QStringLiteral("callArea")));
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::statusStripShowsSyncAndNotice()
{
    QmlWarningGuard guard;
    ChatsView chats({ chat(QStringLiteral("local-1"), QStringLiteral("Notes")) }, true);
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.find(QStringLiteral("chatStatusStrip")));
    QQuickItem *strip = chats.find(QStringLiteral("chatStatusStrip"));
    QQuickItem *text = chats.find(QStringLiteral("chatStatusText"));
    QVERIFY(!strip->isVisible());
    // A hidden strip must also give up its height, or it would leave a gap in the layout.
    QCOMPARE(strip->height(), 0.0);

    // With both set, the sync text wins. The notice is kept and appears as soon as the busy flag
    // is cleared below.
    chats.state->chats()->setChatsBusy(true);
    chats.state->chats()->setChatsNotice(QStringLiteral("Realtime paused: gone"));
    QTRY_VERIFY(strip->isVisible());
    QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Syncing chats"));

    chats.state->chats()->setChatsBusy(false);
    QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Realtime paused: gone"));

    // Refresh is a non-silent chat refresh: it shows the sync at once. The
    // server lists no chats, so the empty panel follows, its strip hidden.
    bool sawBusy = false;
    QObject::connect(chats.state.get(), &VeluntState::changed,
        [&] { sawBusy = sawBusy || chats.state->chats()->chatsBusy(); });
    chats.click(chats.find(QStringLiteral("chatsRefresh")));
    QTRY_VERIFY(sawBusy);
    QTRY_COMPARE(chats.server.count(QStringLiteral("/api/chats")), 1);
    QTRY_VERIFY(!chats.state->chats()->chatsBusy());
    QTRY_VERIFY(chats.shows(QStringLiteral("emptyChatsPanel")));
    QVERIFY(!chats.shows(QStringLiteral("chatStatusStrip")));
    QCOMPARE(guard.warnings(), QStringList());
}

// listExtent is the width of the chat list where it stands beside the room and its height where it
// lies above. "small laptop" stacks the two although it is twice as wide as the phone, while the
// narrower of the side-by-side sizes is 900 wide.
void ChatsUiTest::layoutFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("listExtent");
    QTest::addColumn<double>("bubbleLimit");
    QTest::newRow("phone") << QSize(400, 820) << false << false << 104.0 << 328.0;
    QTest::newRow("tablet") << QSize(900, 1100) << true << true << 300.0 << 522.0;
    QTest::newRow("desktop") << QSize(1440, 900) << true << true << 340.0 << 560.0;
    QTest::newRow("small laptop") << QSize(800, 720) << false << false << 118.0 << 464.0;
}

void ChatsUiTest::layoutFollowsTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(bool, beside);
    QFETCH(bool, vertical);
    QFETCH(double, listExtent);
    QFETCH(double, bubbleLimit);

    QmlWarningGuard guard;
    QList<DemoChat> list = twoChats();
    list[0].messages.append(
        message(QStringLiteral("lines"), QStringLiteral("me"), QStringLiteral("one more\nline")));
    // Forty repeats of "word " make 200 characters, enough to wrap at each of the tested sizes.
    list[0].messages.append(message(
        QStringLiteral("long"), QStringLiteral("me"), QStringLiteral("word ").repeated(40)));
    ChatsView chats(list);
    chats.state->appearance()->setNavPlacement(
        QStringLiteral("split")); // a bottom bar at every size
    QVERIFY(chats.show(size));
    QTRY_VERIFY(chats.bubble(QStringLiteral("long")));
    QQuickItem *listView = chats.find(QStringLiteral("chatList"));
    QQuickItem *room = chats.find(QStringLiteral("chatRoom"));
    QCOMPARE(listView->property("vertical").toBool(), vertical);
    const QRectF listRect = sceneRect(listView);
    const QRectF roomRect = sceneRect(room);
    if (beside) {
        QCOMPARE(listRect.width(), listExtent);
        QVERIFY(roomRect.left() >= listRect.right());
    } else {
        QCOMPARE(listRect.height(), listExtent);
        QVERIFY(roomRect.top() >= listRect.bottom());
    }
    const QRectF window(QPointF(0, 0), QSizeF(size));
    QVERIFY(window.contains(roomRect));
    // Long messages wrap at the limit, short ones hug their longest line; own
    // messages sit at the right.
    QQuickItem *box = findItem(chats.bubble(QStringLiteral("long")), QStringLiteral("bubbleBox"));
    // Lines break between words, so the box may end a little before the limit. The 50 pixels of
    // slack allow for that while still showing that the limit is what stopped it.
    QVERIFY(box->width() <= bubbleLimit && box->width() > bubbleLimit - 50);
    QVERIFY(box->height() > 100);
    QTRY_VERIFY(chats.bubble(QStringLiteral("lines")));
    QVERIFY(findItem(chats.bubble(QStringLiteral("lines")), QStringLiteral("bubbleBox"))->width()
        < 120);
    // An own message ends one gutter before the room's right edge. The pixel of tolerance absorbs
    // rounding.
    QVERIFY(qAbs(sceneRect(box).right() - (roomRect.right() - room->property("gutter").toDouble()))
        < 1);
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    QQuickItem *theirs = findItem(chats.bubble(QStringLiteral("m1")), QStringLiteral("bubbleBox"));
    QVERIFY(sceneRect(theirs).left() < roomRect.center().x());
    // The composer stays above a bottom navigation bar.
    QQuickItem *composer = chats.find(QStringLiteral("composerBar"));
    // The lowest 86 pixels of the window are kept for the navigation bar. On the phone, 820 high,
    // the composer must therefore end at 734 or above.
    QVERIFY(sceneRect(composer).bottom() <= size.height() - 86);
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::joinedCallShowsItsMediaAboveTheMessages()
{
    QmlWarningGuard guard;
    ChatsView chats(twoChats(), true);
    QVERIFY(chats.show());
    QTRY_VERIFY(chats.bubble(QStringLiteral("m1")));
    QVERIFY(!chats.shows(QStringLiteral("callMediaPreview")));

    // Both participants are joined with video on, which is what leads to a remote tile as well as
    // the local camera tile.
    const auto participant = [](const QString &userId) {
        return QJsonObject { { QStringLiteral("user_id"), userId },
            { QStringLiteral("state"), QStringLiteral("joined") },
            { QStringLiteral("video_enabled"), true } };
    };
    const QJsonObject call { { QStringLiteral("id"), QStringLiteral("call-1") },
        { QStringLiteral("chat_id"), QStringLiteral("c1") },
        { QStringLiteral("owner_id"), QStringLiteral("u2") },
        { QStringLiteral("kind"), QStringLiteral("video") },
        { QStringLiteral("status"), QStringLiteral("active") }, { QStringLiteral("active"), true },
        { QStringLiteral("participants"),
            QJsonArray { participant(QStringLiteral("u1")), participant(QStringLiteral("u2")) } } };
    // Hands the event straight to the call state in the form a realtime message has, so no live
    // connection is needed.
    chats.state->calls()->_applyRealtimeCallEvent(
        { { QStringLiteral("type"), QStringLiteral("call.updated") },
            { QStringLiteral("call"), call } });
    // The user's media runs on the test engine: one remote tile and the camera.
    QTRY_VERIFY(chats.shows(QStringLiteral("callMediaPreview")));
    QTRY_VERIFY(chats.shows(QStringLiteral("remoteTile")));
    QTRY_VERIFY(chats.shows(QStringLiteral("localTile")));
    QQuickItem *preview = chats.find(QStringLiteral("callMediaPreview"));
    // Polled, because the message list is pushed down by a later layout pass, after the preview
    // has become visible.
    QTRY_VERIFY(
        sceneRect(preview).bottom() <= sceneRect(chats.find(QStringLiteral("messageList"))).top());
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::keyboardOpensChatsAndReachesTheComposer()
{
    QmlWarningGuard guard;
    ChatsView chats(twoChats());
    QVERIFY(chats.show());
    chats.view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&chats.view));
    QTRY_VERIFY(chats.find(QStringLiteral("chatList")));
    // Gives an empty name when nothing has focus, so the loop below can compare it without a null
    // check.
    const auto focused = [&] {
        QQuickItem *item = chats.view.activeFocusItem();
        return item ? item->objectName() : QString();
    };
    QQuickItem *list = chats.find(QStringLiteral("chatList"));
    // The number of tab stops before the list is not part of the test, so Tab is pressed until the
    // list has focus. Ten presses are the limit, so a list that cannot be reached fails the check
    // below instead of hanging.
    for (int i = 0; i < 10 && !list->hasActiveFocus(); ++i)
        QTest::keyClick(&chats.view, Qt::Key_Tab);
    QVERIFY(list->hasActiveFocus());
    // Moves the current card from c1 to c2. The next check shows that c1 is still open; only
    // Return opens the other.
    QTest::keyClick(&chats.view, Qt::Key_Down);
    QCOMPARE(chats.state->chats()->openChatId(), QStringLiteral("c1")); // moving is not opening
    QTest::keyClick(&chats.view, Qt::Key_Return);
    QTRY_COMPARE(chats.state->chats()->openChatId(), QStringLiteral("c2"));

    for (int i = 0; i < 10 && focused() != QLatin1String("composerField"); ++i)
        QTest::keyClick(&chats.view, Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("composerField"));
    chats.keys(QStringLiteral("typed"));
    QTest::keyClick(&chats.view, Qt::Key_Return, Qt::ControlModifier);
    // Row 1 grows from one message to two, so the text went to the chat opened by keyboard and not
    // to c1.
    QTRY_COMPARE(chats.messagesOf(1).size(), 2);
    QCOMPARE(guard.warnings(), QStringList());
}

void ChatsUiTest::longChatStaysLazyAndFollowsNewMessages()
{
    QmlWarningGuard guard;
    QList<DemoMessage> many;
    many.reserve(10000);
    // Every third message, starting with the first, is from u2 and the rest are own, so bubbles of
    // both sides are present.
    for (int i = 0; i < 10000; ++i)
        many.append(message(QStringLiteral("n") + QString::number(i),
            i % 3 ? QStringLiteral("me") : QStringLiteral("u2"),
            QStringLiteral("message number ") + QString::number(i)));
    ChatsView chats({ chat(QStringLiteral("big"), QStringLiteral("Archive"), many) });
    QVERIFY(chats.show());
    QQuickItem *list = nullptr;
    // The assignment sits inside the polled condition, so the lookup is repeated until the list
    // exists and the pointer is then ready for use.
    QTRY_VERIFY((list = chats.find(QStringLiteral("messageList"))));
    // Opened at the newest message, with only the bubbles near the view made.
    QTRY_VERIFY(chats.bubble(QStringLiteral("n9999")));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    // Of 10000 messages, fewer than 80 may have a bubble. The underscore in the prefix matters:
    // each bubble also contains a "bubbleBox", which must not be counted.
    QVERIFY(countItems(list, QStringLiteral("bubble_")) < 80);

    // Kept to compare identities later: the same pointer after the append means the bubble was
    // reused, not rebuilt.
    QQuickItem *before = chats.bubble(QStringLiteral("n9998"));
    chats.state->chats()->startSendChatMessage(
        QStringLiteral("big"), QString(), QStringLiteral("new one"));
    QTRY_COMPARE(chats.state->chats()->openChatMessages().size(), 10001);
    // Positions count from 0, so the message that brings the chat to 10001 is at 10000.
    const QString fresh = chats.state->chats()->openChatMessages().at(10000).id;
    QTRY_VERIFY(chats.bubble(fresh));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    // Appending kept the existing bubbles.
    QCOMPARE(chats.bubble(QStringLiteral("n9998")), before);

    // Scrolled back, a new message does not pull the reader down.
    QTest::mousePress(&chats.view, Qt::LeftButton, {}, chats.centre(list));
    QPoint at = chats.centre(list);
    // Pulls the content 300 pixels down, towards older messages, which takes the view away from
    // its end.
    for (int step = 0; step < 10; ++step) {
        at.ry() += 30;
        QTest::mouseMove(&chats.view, at, 16);
    }
    QTest::mouseRelease(&chats.view, Qt::LeftButton, {}, at, 16);
    QTRY_VERIFY(!list->property("moving").toBool());
    QVERIFY(!list->property("atYEnd").toBool());
    // Read only after the list has stopped moving; otherwise leftover motion would look like a
    // jump caused by the new message.
    const double contentY = list->property("contentY").toDouble();
    chats.state->chats()->startSendChatMessage(
        QStringLiteral("big"), QString(), QStringLiteral("later"));
    QTRY_COMPARE(chats.state->chats()->openChatMessages().size(), 10002);
    // A jump to the end would start only after the message has been added, so it is given time to
    // happen before the position is compared.
    QTest::qWait(100);
    QCOMPARE(list->property("contentY").toDouble(), contentY);
    QCOMPARE(guard.warnings(), QStringList());
}

// Three ways to take room from the list: less height, less width so that text wraps again, and a
// strip above the messages. In the call row the size equals the one show() uses, and the test does
// not resize.
void ChatsUiTest::aRoomAtItsEndStaysThere_data()
{
    QTest::addColumn<QSize>("resizedTo");
    QTest::addColumn<bool>("callStarts");
    QTest::newRow("lower window") << QSize(1440, 560) << false;
    QTest::newRow("narrower window") << QSize(700, 900) << false;
    QTest::newRow("call strip appears") << QSize(1440, 900) << true;
}

// The newest message stays in sight above the composer whatever takes room
// from the list.
void ChatsUiTest::aRoomAtItsEndStaysThere()
{
    QFETCH(QSize, resizedTo);
    QFETCH(bool, callStarts);

    QmlWarningGuard guard;
    QList<DemoMessage> many;
    // Texts repeat one to seven times, so bubble heights differ and a list that assumes one height
    // would miss its end. The last one, r59, has four repeats, since 59 % 7 is 3.
    for (int i = 0; i < 60; ++i)
        many.append(message(QStringLiteral("r") + QString::number(i),
            i % 2 ? QStringLiteral("me") : QStringLiteral("u2"),
            QStringLiteral("line %1 ").arg(i).repeated(1 + i % 7)));
    // callStarts doubles as the sign-in flag: only the row with a call is signed in.
    ChatsView chats({ chat(QStringLiteral("c1"), QStringLiteral("Long"), many) }, callStarts);
    QVERIFY(chats.show());
    QQuickItem *list = nullptr;
    QTRY_VERIFY((list = chats.find(QStringLiteral("messageList"))));
    QTRY_VERIFY(chats.bubble(QStringLiteral("r59")));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    const QSizeF sizeBefore = list->size();

    if (callStarts) {
        // Here the call is only ringing and the user has not joined; u2 is the sole participant.
        // This is the other path from the joined video call tested earlier.
        const QJsonObject call { { QStringLiteral("id"), QStringLiteral("call-1") },
            { QStringLiteral("chat_id"), QStringLiteral("c1") },
            { QStringLiteral("owner_id"), QStringLiteral("u2") },
            { QStringLiteral("kind"), QStringLiteral("audio") },
            { QStringLiteral("status"), QStringLiteral("ringing") },
            { QStringLiteral("active"), true },
            { QStringLiteral("participants"),
                QJsonArray { QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u2") },
                    { QStringLiteral("state"), QStringLiteral("joined") } } } } };
        chats.state->calls()->_applyRealtimeCallEvent(
            { { QStringLiteral("type"), QStringLiteral("call.invited") },
                { QStringLiteral("call"), call } });
    } else {
        chats.view.resize(resizedTo);
    }
    // The list is at its end already, so the checks below could pass on the old layout. Waiting
    // for a changed size makes sure they see the new one.
    QTRY_VERIFY(list->size() != sizeBefore);
    QTest::qWait(100);
    QTRY_VERIFY(!list->property("moving").toBool());
    QVERIFY(list->property("atYEnd").toBool());
    QQuickItem *last = chats.bubble(QStringLiteral("r59"));
    QVERIFY(last);
    // Being at the end is not enough: the newest bubble must also lie above the list's lower edge.
    // Half a pixel is allowed for rounding.
    QVERIFY(sceneRect(last).bottom() <= sceneRect(list).bottom() + 0.5);
    QCOMPARE(guard.warnings(), QStringList());
}

// Supplies main(), which creates the application and runs the slots. The class is declared in a
// source file, so the generated moc code has to be included at the end of that same file.
QTEST_MAIN(ChatsUiTest)
#include "tst_chats_ui.moc"
