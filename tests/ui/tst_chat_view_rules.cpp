// The rules behind the chat screens, without a window: layout breakpoints, the
// selection that follows a changing chat list, the composer's send and key
// rules, message text cut into flow pieces, and the revealed-spoiler store.
#include "app/velunt_state.h"
#include "features/chats/views/chat_composer.h"
#include "features/chats/views/chat_selection.h"
#include "features/chats/views/chat_view_rules.h"
#include "features/chats/views/rich_text_view.h"
#include "features/chats/views/spoiler_reveals.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The id serves as the title too, and messages are numbered from zero within their chat: chat "a"
// with two texts holds a-0 and a-1.
DemoChat chat(const QString &id, QStringList texts = {})
{
    DemoChat made;
    made.id = id;
    made.title = id;
    for (const QString &text : texts) {
        DemoMessage message;
        message.id = id + QLatin1Char('-') + QString::number(made.messages.size());
        message.author = QStringLiteral("me");
        message.text = text;
        made.messages.append(message);
    }
    return made;
}

QList<DemoChat> chats(const QStringList &ids)
{
    QList<DemoChat> list;
    for (const QString &id : ids)
        list.append(chat(id));
    return list;
}

// A signed-out state: its sends stay on the device.
std::unique_ptr<VeluntState> localState()
{
    // The chat list is filled only after the session restore has ended, so that the two do not
    // overlap. The single chat c1 is the one the composer test sends to.
    auto state = testState(TestPlatform().make(QStringLiteral("http://127.0.0.1:9/api")));
    waitUntil([&] { return !state->restoringSession(); });
    state->chats()->mutableChats().replaceAll({ chat(QStringLiteral("c1")) });
    return state;
}

// Writes pieces in a short notation for the data rows: brackets mark a spoiler, an underscore a
// space after the piece, and <br> a line break. The underscore goes outside the bracket, so
// "[xy]_" says that the space is not part of the spoiler.
QStringList texts(const QList<FlowPiece> &pieces)
{
    QStringList shown;
    for (const FlowPiece &piece : pieces) {
        QString text = piece.lineBreak ? QStringLiteral("<br>") : piece.text;
        if (piece.spoiler)
            text = QLatin1Char('[') + text + QLatin1Char(']');
        if (piece.spaceAfter)
            text += QLatin1Char('_');
        shown.append(text);
    }
    return shown;
}

// The end is exclusive: spoiler(4, 7) on "one two three" covers "two".
DemoRichRange spoiler(qint64 start, qint64 end)
{
    DemoRichRange range;
    range.type = QStringLiteral("spoiler");
    range.start = start;
    range.end = end;
    return range;
}

} // namespace

using namespace Qt::StringLiterals;

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The remaining slots build their own small models and share nothing.
class ChatViewRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openRowClampsToTheList_data();
    void openRowClampsToTheList();
    void layoutBreakpoints_data();
    void layoutBreakpoints();
    void bubbleWidthLimit_data();
    void bubbleWidthLimit();
    void enterAction_data();
    void enterAction();
    void previewsAndForwardOrder();
    void selectionFollowsTheList();
    void selectionOpensTheCreatedChat();
    void composerSendsOnlySomething();
    void flowPieces_data();
    void flowPieces();
    void rangesArriveInEveryForm();
    void spoilerRevealsToggleByMessage();
};

void ChatViewRulesTest::openRowClampsToTheList_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    // The selected row is an index from 0, so with three chats row 1 is valid as it stands and 3
    // is already past the end.
    QTest::newRow("inside") << 1 << 3 << 1;
    QTest::newRow("past the end: the last") << 2 << 1 << 0;
    QTest::newRow("at the end") << 3 << 3 << 2;
    // An empty list has no row to clamp to, so the answer is -1, while a negative selection in a
    // list with chats becomes row 0.
    QTest::newRow("no chats") << 0 << 0 << -1;
    QTest::newRow("negative") << -4 << 2 << 0;
}

void ChatViewRulesTest::openRowClampsToTheList()
{
    QFETCH(int, selected);
    QFETCH(int, count);
    QFETCH(int, row);
    QCOMPARE(ChatViewRules::openRow(selected, count), row);
}

// The rows sit in pairs on both sides of a limit: from 859 to 860 wide the list gets room beside
// the chat and grows from 118 to 300, and from 1179 to 1180 it grows to 340. Moving a limit by one
// pixel fails a row.
void ChatViewRulesTest::layoutBreakpoints_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<double>("window");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<double>("extent");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("phone") << QSizeF(400, 700) << 400.0 << true << false << 104.0 << false;
    QTest::newRow("859 wide, not phone")
        << QSizeF(859, 900) << 900.0 << false << false << 118.0 << true;
    QTest::newRow("860 wide") << QSizeF(860, 900) << 900.0 << false << true << 300.0 << true;
    QTest::newRow("1179 wide") << QSizeF(1179, 800) << 1200.0 << false << true << 300.0 << true;
    QTest::newRow("1180 wide") << QSizeF(1180, 800) << 1200.0 << false << true << 340.0 << true;
    QTest::newRow("839 wide: a strip")
        << QSizeF(839, 900) << 900.0 << false << false << 118.0 << false;
    // Room beside the chat and a vertical list are separate answers: here the width is enough for
    // the first, but the low height still makes the list a strip.
    QTest::newRow("559 high: a strip")
        << QSizeF(1000, 559) << 1000.0 << false << true << 300.0 << false;
    QTest::newRow("window 760 wide: a strip")
        << QSizeF(840, 600) << 760.0 << false << false << 118.0 << false;
}

void ChatViewRulesTest::layoutBreakpoints()
{
    QFETCH(QSizeF, area);
    QFETCH(double, window);
    QFETCH(bool, phone);
    QFETCH(bool, beside);
    QFETCH(double, extent);
    QFETCH(bool, vertical);
    // The three rules take different inputs: the room depends on the width alone, the extent also
    // on being a phone, and the direction on both sides of the area and on the window.
    QCOMPARE(ChatViewRules::listBesideRoom(area.width()), beside);
    QCOMPARE(ChatViewRules::listExtent(area.width(), phone), extent);
    QCOMPARE(ChatViewRules::listVertical(area.width(), area.height(), window), vertical);
}

// The expected limits are a share of the window with a cap of 560. On a phone 400 * 0.82 = 328,
// otherwise 900 * 0.58 = 522. The desktop row would reach 1440 * 0.58 = 835.2 and the wide phone
// 820, so both stop at the cap.
void ChatViewRulesTest::bubbleWidthLimit_data()
{
    QTest::addColumn<double>("window");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<double>("limit");
    QTest::newRow("phone") << 400.0 << true << 328.0;
    QTest::newRow("tablet") << 900.0 << false << 522.0;
    QTest::newRow("desktop: capped") << 1440.0 << false << 560.0;
    QTest::newRow("wide phone: capped") << 1000.0 << true << 560.0;
}

void ChatViewRulesTest::bubbleWidthLimit()
{
    QFETCH(double, window);
    QFETCH(bool, phone);
    QFETCH(double, limit);
    // QCOMPARE allows doubles a tiny relative difference, so rounding in the multiplication does
    // not matter.
    QCOMPARE(ChatViewRules::bubbleMaxWidth(window, phone), limit);
}

// In word mode a plain Enter breaks the line and Ctrl sends. In classic mode Enter sends and Shift
// breaks the line.
void ChatViewRulesTest::enterAction_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    // Kept as int because a test row must stream exactly the type its column was declared with;
    // the keys are cast for the same reason.
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("word, Enter") << "word" << int(Qt::Key_Return) << 0 << "newline";
    QTest::newRow("word, Ctrl+Enter") << "word" << int(Qt::Key_Return) << ctrl << "send";
    // Qt reports the keypad's Enter as another key, Key_Enter, and adds a keypad modifier. Neither
    // may change the action, so comparing the modifiers with Ctrl for equality would fail this
    // row.
    QTest::newRow("word, keypad Ctrl+Enter")
        << "word" << int(Qt::Key_Enter) << (ctrl | keypad) << "send";
    QTest::newRow("classic, Enter") << "classic" << int(Qt::Key_Return) << 0 << "send";
    QTest::newRow("classic, keypad Enter") << "classic" << int(Qt::Key_Enter) << keypad << "send";
    QTest::newRow("classic, Shift+Enter") << "classic" << int(Qt::Key_Return) << shift << "newline";
    // With both modifiers held, Ctrl wins over Shift.
    QTest::newRow("classic, Ctrl+Shift+Enter")
        << "classic" << int(Qt::Key_Return) << (ctrl | shift) << "send";
    QTest::newRow("any other mode is classic") << "other" << int(Qt::Key_Return) << 0 << "send";
    // An empty action means that the key is neither a send nor a line break.
    QTest::newRow("other keys") << "classic" << int(Qt::Key_A) << ctrl << "";
}

void ChatViewRulesTest::enterAction()
{
    QFETCH(QString, mode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    QCOMPARE(ChatViewRules::enterAction(mode, key, modifiers), action);
    // The line limit depends on the mode alone. All three modes have a row with Key_Return, so
    // checking those rows covers each of them.
    if (key == Qt::Key_Return)
        QCOMPARE(ChatViewRules::composerMaxLines(mode), mode == QLatin1String("word") ? 5 : 2);
}

void ChatViewRulesTest::previewsAndForwardOrder()
{
    ChatListModel model;
    model.replaceAll({ chat(QStringLiteral("a"), { QStringLiteral("old"), QStringLiteral("new") }),
        chat(QStringLiteral("b")), chat(QStringLiteral("c")) });
    const QString empty = QStringLiteral("No messages yet");
    // A copy, so the chat in the model keeps its missing server preview for the next check.
    DemoChat withPreview = model.at(0);
    withPreview.lastMessagePreview = QStringLiteral("server");
    // The order of choice is the server's preview, then the last message, then the placeholder
    // text.
    QCOMPARE(ChatViewRules::chatPreview(withPreview, empty), QStringLiteral("server"));
    QCOMPARE(ChatViewRules::chatPreview(model.at(0), empty), QStringLiteral("new"));
    QCOMPARE(ChatViewRules::chatPreview(model.at(1), empty), empty);

    // Messages not sent are skipped, whichever way they failed.
    for (const DemoMessage::Delivery unsent : { DemoMessage::Delivery::Sending,
             DemoMessage::Delivery::Waiting, DemoMessage::Delivery::Refused }) {
        DemoChat pending
            = chat(QStringLiteral("p"), { QStringLiteral("kept"), QStringLiteral("x") });
        // Only the last message is marked unsent, so the preview has to step back to "kept". With
        // that one removed nothing sent is left, and the placeholder appears.
        pending.messages.last().delivery = unsent;
        QCOMPARE(ChatViewRules::chatPreview(pending, empty), QStringLiteral("kept"));
        pending.messages.removeFirst();
        QCOMPARE(ChatViewRules::chatPreview(pending, empty), empty);
    }

    // The chat list and the forward sheet show a message with a spoiler as a preview.
    DemoRichRange spoiler;
    spoiler.type = QStringLiteral("spoiler");
    // The range from 4 to 10 covers "butler". Its six letters come out as four blocks, so the
    // preview does not give away the length of the hidden word.
    spoiler.start = 4;
    spoiler.end = 10;
    DemoChat secret = chat(QStringLiteral("b"), { QStringLiteral("the butler did it") });
    secret.messages.first().ranges = { spoiler };
    QCOMPARE(ChatViewRules::chatPreview(secret, empty), QStringLiteral("the ▒▒▒▒ did it"));

    // The result follows the model's order and not the order of choosing, and an id that the model
    // does not have is dropped.
    const QStringList chosen = { QStringLiteral("c"), QStringLiteral("gone"), QStringLiteral("a") };
    QCOMPARE(ChatViewRules::inListOrder(&model, chosen),
        QStringList({ QStringLiteral("a"), QStringLiteral("c") }));
}

void ChatViewRulesTest::selectionFollowsTheList()
{
    ChatListModel model;
    model.replaceAll(chats({ QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3") }));
    ChatSelection selection;
    QSignalSpy opened(&selection, &ChatSelection::openChatChanged);
    // The test plays the part of the QML engine, which calls classBegin(), sets the properties and
    // then calls componentComplete().
    selection.classBegin();
    selection.setModel(&model);
    QCOMPARE(opened.count(), 0); // nobody listens before the screen is complete
    selection.componentComplete();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(selection.openChatId(), QStringLiteral("s1"));

    QVERIFY(selection.select(2));
    QCOMPARE(opened.count(), 2);
    // Row 2 is already open, so select() reports no change, and the signal count below stays at 2.
    QVERIFY(!selection.select(2));

    // Changes that keep the open chat announce nothing.
    model.update(2, [](DemoChat &c) { c.unreadCount = 9; });
    // Passes a copy, so the list being replaced is not its own source.
    model.replaceAll(QList<DemoChat>(model.items()));
    model.append(chat(QStringLiteral("s4")));
    QCOMPARE(opened.count(), 2);

    // Rows removed under the selection: once the list settles, the last chat
    // opens, once.
    model.removeAt(3);
    // Row 3 was s4 and row 2 the open s3, so s1 and s2 remain. The old row 2 is now past the end
    // and clamps to row 1, which is s2. The choice waits for the event loop, so two removals give
    // one signal.
    model.removeAt(2);
    QTRY_COMPARE(selection.openChatId(), QStringLiteral("s2"));
    QCOMPARE(selection.selectedIndex(), 1);
    QCOMPARE(opened.count(), 3);

    // The list reorders by activity: the open chat stays open at its new row,
    // also when the move arrives as a removal and an insertion.
    model.replaceAll(chats({ QStringLiteral("s2"), QStringLiteral("s1") }));
    // Checked without waiting: the open chat is found by its id, so its row moves from 1 to 0
    // while the signal stays silent.
    QCOMPARE(selection.openChatId(), QStringLiteral("s2"));
    QCOMPARE(selection.selectedIndex(), 0);
    // Between these two calls the open chat is not in the list at all. Choosing a replacement
    // right away would jump to s1; since the choice is put off, s2 is back by the time
    // processEvents() runs it.
    model.removeAt(0);
    model.append(chat(QStringLiteral("s2")));
    QCoreApplication::processEvents();
    QCOMPARE(selection.openChatId(), QStringLiteral("s2"));
    QCOMPARE(selection.selectedIndex(), 1);
    QCOMPARE(opened.count(), 3);

    // A refresh that no longer lists the open chat opens the one at its row.
    model.replaceAll(chats({ QStringLiteral("x"), QStringLiteral("y") }));
    // s2 was at row 1 and is gone, so the chat now at row 1 opens, which is y and not the first
    // one.
    QTRY_COMPARE(selection.openChatId(), QStringLiteral("y"));
    QCOMPARE(opened.count(), 4);

    model.replaceAll({});
    // An emptied list counts as a change of the open chat too: the id becomes empty, the row -1,
    // and the signal is sent once more.
    QTRY_COMPARE(selection.openChatId(), QString());
    QCOMPARE(selection.selectedIndex(), -1);
    QCOMPARE(opened.count(), 5);
}

void ChatViewRulesTest::selectionOpensTheCreatedChat()
{
    ChatListModel model;
    model.replaceAll(chats({ QStringLiteral("a"), QStringLiteral("b") }));
    ChatSelection selection;
    selection.setModel(&model);
    selection.componentComplete();
    // Without a request an added chat leaves the selection alone.
    model.append(chat(QStringLiteral("not asked")));
    QCOMPARE(selection.openChatId(), QStringLiteral("a"));

    // The request survives a refresh that brings no new chat, is met by the next added one, and is
    // then used up, so "later" does not open.
    selection.selectNextAdded();
    model.replaceAll(QList<DemoChat>(model.items())); // a refresh in between
    model.append(chat(QStringLiteral("created")));
    QCOMPARE(selection.openChatId(), QStringLiteral("created"));
    model.append(chat(QStringLiteral("later")));
    QCOMPARE(selection.openChatId(), QStringLiteral("created"));
}

void ChatViewRulesTest::composerSendsOnlySomething()
{
    auto state = localState();
    // Reads the messages anew at each call, as the chat changes with every send.
    const auto sent = [&] { return state->chats()->chats().at(0).messages; };
    ChatComposer composer;
    QSignalSpy voice(&composer, &ChatComposer::voiceReadyChanged);

    // Spaces, tabs and line breaks alone are not a message. send() applies the same rule and
    // reports false, leaving the chat untouched.
    QVERIFY(!ChatComposer::canSend(QStringLiteral(" \n\t "), false));
    QVERIFY(!composer.send(state->chats(), QStringLiteral("c1"), QStringLiteral("   ")));
    QVERIFY(sent().isEmpty());

    composer.replyTo(QStringLiteral("m7"), QStringLiteral("question"), QVariant());
    QVERIFY(composer.send(state->chats(), QStringLiteral("c1"), QStringLiteral("  answer \n")));
    // The message is not sure to be in the chat when send() returns, hence the retry.
    QTRY_COMPARE(sent().size(), 1);
    QCOMPARE(sent().at(0).text, QStringLiteral("answer"));
    // Compared as an optional, so a message without any reply target would not pass for one with
    // an empty id.
    QCOMPARE(sent().at(0).replyToId, std::optional<QString>(QStringLiteral("m7")));
    // The reply target belongs to one message; if it stayed, the next one would answer m7 as well.
    QCOMPARE(composer.replyToId(), QString());

    // A ready voice message goes out as text, with the reply target, and is used up.
    composer.replyTo(QStringLiteral("m8"), QStringLiteral("call?"), QVariant());
    composer.readyVoice(state->appearance());
    QVERIFY(composer.voiceReady());
    // The same blank text that was refused above is accepted now, because the voice message is
    // what gets sent.
    QVERIFY(composer.send(state->chats(), QStringLiteral("c1"), QStringLiteral(" ")));
    QTRY_COMPARE(sent().size(), 2);
    QCOMPARE(sent().at(1).text, QStringLiteral("Voice message"));
    QCOMPARE(sent().at(1).replyToId, std::optional<QString>(QStringLiteral("m8")));
    QVERIFY(!composer.voiceReady());
    // One signal for becoming ready and one for being used up. The refusal that follows shows that
    // nothing is left to send.
    QCOMPARE(voice.count(), 2);
    QVERIFY(!composer.send(state->chats(), QStringLiteral("c1"), QString()));

    QVERIFY(composer.micMode());
    composer.toggleMic();
    QVERIFY(!composer.micMode());
}

void ChatViewRulesTest::flowPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<DemoRichRange>>("ranges");
    QTest::addColumn<QStringList>("pieces");
    // The two spaces after "see" shrink to a single space mark, while the space inside the spoiler
    // stays in its one piece.
    QTest::newRow("words around a spoiler")
        << "see  the end\nnow" << QList<DemoRichRange> { spoiler(5, 12) }
        << QStringList { u"see_"_s, u"[the end]"_s, u"<br>"_s, u"now"_s };
    // No piece carries a space mark here, so the parts of a word cut by the spoiler stay joined
    // when laid out.
    QTest::newRow("spoiler glued to words") << "ab cd" << QList<DemoRichRange> { spoiler(1, 4) }
                                            << QStringList { u"a"_s, u"[b c]"_s, u"d"_s };
    QTest::newRow("space after a spoiler")
        << "xy z" << QList<DemoRichRange> { spoiler(0, 2) } << QStringList { u"[xy]_"_s, u"z"_s };
    // A leading space becomes an empty piece with a space after it, and a blank line gives two
    // breaks in a row.
    QTest::newRow("blank line and leading space")
        << " a\n\nb" << QList<DemoRichRange> { spoiler(4, 5) }
        << QStringList { u"_"_s, u"a"_s, u"<br>"_s, u"<br>"_s, u"[b]"_s };
    // The second range starts inside the first and is dropped as a whole: even "ef", which it
    // alone covers, comes out plain.
    QTest::newRow("overlap continues plainly")
        << "abcdefgh" << QList<DemoRichRange> { spoiler(0, 4), spoiler(2, 6) }
        << QStringList { u"[abcd]"_s, u"efgh"_s };
}

void ChatViewRulesTest::flowPieces()
{
    QFETCH(QString, text);
    QFETCH(QList<DemoRichRange>, ranges);
    QFETCH(QStringList, pieces);
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function inside the class.
    QCOMPARE(texts(::flowPieces(richTextRuns(text, ranges))), pieces);
}

void ChatViewRulesTest::rangesArriveInEveryForm()
{
    const QString text = QStringLiteral("one two three");
    DemoRichRange bold = spoiler(4, 7);
    bold.weight = QStringLiteral("bold");
    bold.fontFamily = QStringLiteral("Serif");
    const QList<DemoRichRange> records = { bold };

    // As the model hands them over, as a list of variants, and as JS objects.
    const QVariantList asList = { QVariant::fromValue(bold) };
    // The engine is declared before the value made by it, so it is still alive when the value is
    // destroyed.
    QJSEngine engine;
    const QJSValue asJs = engine.evaluate(QStringLiteral(
        "[{ type: 'spoiler', start: 4, end: 7, font_family: 'Serif', weight: 'bold' }]"));
    // The same range in all three forms has to convert to equal records. The script form spells
    // its key font_family, unlike the fontFamily field, so this also checks the mapping of names.
    for (const QVariant &form :
        { QVariant::fromValue(records), QVariant(asList), QVariant::fromValue(asJs) }) {
        QCOMPARE(rangesFromQml(form), records);
        const QVariantList pieces = RichText::pieces(text, form);
        // The text falls into "one", "two" and "three", with the range from 4 to 7 being the
        // middle piece.
        QCOMPARE(pieces.size(), 3);
        const QVariantMap middle = pieces.at(1).toMap();
        QCOMPARE(middle.value(QStringLiteral("text")).toString(), QStringLiteral("two"));
        QCOMPARE(middle.value(QStringLiteral("spoilerIndex")).toInt(), 0);
        QCOMPARE(middle.value(QStringLiteral("bold")).toBool(), true);
        QCOMPARE(middle.value(QStringLiteral("fontFamily")).toString(), QStringLiteral("Serif"));
    }

    // Nothing to blur: the view shows one plain paragraph.
    QVERIFY(RichText::pieces(text, QVariant::fromValue(QList<DemoRichRange> {})).isEmpty());
    // A style range hides nothing, and the spoiler from 5 to 5 is empty, so the two together still
    // leave no pieces.
    DemoRichRange style = spoiler(0, 3);
    style.type = QStringLiteral("style");
    QVERIFY(
        RichText::pieces(text, QVariant::fromValue(QList<DemoRichRange> { style, spoiler(5, 5) }))
            .isEmpty());
}

// A reveal is kept per message and spoiler index: opening spoiler 1 of m1 affects neither spoiler
// 0 of m1 nor spoiler 1 of m2.
void ChatViewRulesTest::spoilerRevealsToggleByMessage()
{
    SpoilerReveals reveals;
    QSignalSpy changed(&reveals, &SpoilerReveals::changed);
    reveals.toggle(QStringLiteral("m1"), 1);
    QVERIFY(reveals.revealed(QStringLiteral("m1"), 1));
    QVERIFY(!reveals.revealed(QStringLiteral("m1"), 0));
    QVERIFY(!reveals.revealed(QStringLiteral("m2"), 1));
    reveals.toggle(QStringLiteral("m1"), 1);
    QVERIFY(!reveals.revealed(QStringLiteral("m1"), 1));
    QCOMPARE(changed.count(), 2);
    // Hiding again counts as a change just like revealing, so the revision goes up and does not
    // return to its old value.
    QCOMPARE(reveals.revision(), 2);
}

QTEST_MAIN(ChatViewRulesTest)
#include "tst_chat_view_rules.moc"
