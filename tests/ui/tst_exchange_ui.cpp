// The exchange screen as a user sees it: the cards of the feed with their
// icons, tags and counts, the buttons' rules signed in and out, the publish
// button, the sheet with its first title and what it sends, a dropped file,
// the progress panel, and a feed that keeps its cards while one changes and
// makes only the cards in sight.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a card through ExchangeItem::fromApi, the conversion from a VeluntExchangePost, and not
// by filling an ExchangeItem by hand. The tests so see what that conversion makes of a post's
// type, counts and tags.
ExchangeItem serviceCard(const QString &id, const QString &title, const QString &type, qint64 likes,
    qint64 dislikes, const QStringList &tags = {})
{
    VeluntExchangePost post;
    post.id = id;
    post.title = title;
    post.fileType = type;
    post.likes = likes;
    post.dislikes = dislikes;
    post.tags = tags;
    return ExchangeItem::fromApi(post);
}

} // namespace

// QtTest runs every slot on one object, in the order declared, so m_server and m_platform keep
// their records from test to test while each test makes its own state and view. Counts are
// therefore mostly taken before an action and compared after it. The publish test is the
// exception: it expects no upload at all at first and looks for the first publish request, so no
// test that publishes may be declared before it.
class ExchangeUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test. The style has to be chosen before any QML that imports
        // Qt Quick Controls is loaded; a later call would have no effect on the screens.
        loadVeluntFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void cardsShowTheirKindTagsAndCounts();
    void signedOutButtonsOnlySayToSignIn();
    void aSampleCardsLikeIsOnlyATap();
    void publishAsksForAFileAndTheSheetSendsIt();
    void aDroppedFileOpensTheSheetForIt();
    void theProgressPanelShowsWhileBusy();
    void aLikeChangesOneCardAndARefreshKeepsTheRest();
    void aLongFeedMakesOnlyTheCardsInSight();

private:
    // Makes a state whose feed is filled by showFeed, without asking the server for it. The
    // restore of a stored session is waited out first, so it can't overlap the sign-in or the feed
    // set here.
    std::unique_ptr<VeluntState> stateWithFeed(bool signedIn = true)
    {
        auto state = testState(m_platform.make(m_server.baseUrl()));
        waitUntil([&] { return !state->restoringSession(); });
        if (signedIn) {
            // The API client is given its token pair apart from signInLocally; the signed-out
            // variant skips both steps.
            runTask(
                state->session()->api().setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
            signInLocally(*state);
        }
        // These three match the posts in the canned answer for /api/exchange, where some fields
        // are left out or typed differently: the tags are the number 5 and the boolean true there
        // and text here, p2 has no dislikes and p3 has no title. A refresh after publishing then
        // finds the same cards.
        QList<ExchangeItem> feed {
            serviceCard(QStringLiteral("p1"), QStringLiteral("Fables"), QStringLiteral("book"), 4,
                2, { QStringLiteral("5"), QStringLiteral("true") }),
            serviceCard(
                QStringLiteral("p2"), QStringLiteral("Chime"), QStringLiteral("music"), 1, 0),
            serviceCard(
                QStringLiteral("p3"), QStringLiteral("Untitled"), QStringLiteral("video"), 0, 0),
        };
        feed.append(ExchangeItem::samples().first()); // a card without an id
        state->exchange()->showFeed(feed);
        return state;
    }
    // Gives false when the QML has no root object, before any waiting starts. Otherwise it waits
    // until the window is exposed and active, so that the clicks which follow reach a window that
    // is on screen. Callers wrap it in QVERIFY to stop the test there.
    bool show(QQuickView &view, VeluntState *state, QSize size = { 1100, 900 })
    {
        showScreen(view, state, QStringLiteral("Exchange/ExchangeScreen.qml"), size);
        return view.rootObject() && QTest::qWaitForWindowExposed(&view)
            && QTest::qWaitForWindowActive(&view);
    }
    // Looks through the visual items from the window's content item down. A card that has not been
    // made yet is not found, which is why the tests poll with QTRY_VERIFY before they use one.
    QQuickItem *find(QQuickView &view, const QString &name)
    {
        return findItem(view.contentItem(), name);
    }
    // Names such as likeButton repeat in each card, so the search starts at one card: the title
    // Fables leads to exchangeCard_Fables and then to the named item below it. The title must be
    // unique in the feed for this to pick the right card.
    QQuickItem *inCard(QQuickView &view, const QString &title, const char *name)
    {
        return findItem(find(view, QStringLiteral("exchangeCard_") + title), QLatin1String(name));
    }
    // The sheet is handled as a plain QObject with an opened property and a close method, so it is
    // looked up among the root's QObject children and not among the visual items. It is null while
    // no sheet exists, and the tests wait for that null to know that a sheet has gone.
    QObject *sheet(QQuickView &view)
    {
        return view.rootObject()->findChild<QObject *>(QStringLiteral("publishSheet"));
    }
    // Counts over the whole run and not just the current test, since the server is shared.
    int requestsTo(const QString &path) { return m_server.count(path); }

    // Tests the path from the most specific cases to the general one. The last value of an answer
    // holds it back: only the publication has one, 300, and that pause is what lets the tests
    // catch the exchange while it is busy.
    CannedServer m_server { [](const RecordedRequest &request) {
        if (request.path == QLatin1String("/api/exchange/upload"))
            return CannedAnswer { 201, R"({"asset_id":"as1"})", {}, 0 };
        if (request.path == QLatin1String("/api/exchange/publish"))
            return CannedAnswer { 201, R"({"id":"p9"})", {}, 300 };
        // Each reaction gets the same counts, whatever the card had. A card with 1 like that shows
        // 5 afterwards must have taken the number from the answer, as adding one locally would
        // show 2.
        if (request.path.endsWith(QLatin1String("/react")))
            return CannedAnswer { 200, R"({"likes":5,"dislikes":1})", {}, 0 };
        // The feed a refresh after a publication finds: the cards shown first.
        if (request.path == QLatin1String("/api/exchange"))
            return CannedAnswer { 200,
                R"([{"id":"p1","title":"Fables","file_type":"book","likes":4,"dislikes":2,
                     "tags":[5,true]},
                    {"id":"p2","title":"Chime","file_type":"music","likes":1},
                    {"id":"p3","file_type":"video"}])",
                {}, 0 };
        // Other paths get an empty list with status 200, so calls a test doesn't care about
        // succeed and bring nothing.
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    TestPlatform m_platform;
};

void ExchangeUiTest::cardsShowTheirKindTagsAndCounts()
{
    // Made before the view, so that warnings given while the QML loads are caught as well as later
    // ones.
    QmlWarningGuard guard;
    // The state is declared before the view on purpose: locals are destroyed in reverse order, so
    // the QML that is bound to the state goes first.
    auto state = stateWithFeed();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_Fables")));
    QCOMPARE(textOf(find(view, QStringLiteral("screenTitle"))), QStringLiteral("Обмен"));
    QVERIFY(find(view, QStringLiteral("forumPanel")));
    const auto icon = [&](const QString &title) {
        return inCard(view, title, "cardKindIcon")->property("icon").toString();
    };
    // The icon follows the post's fileType. A video gets the same kind of check as the others, but
    // its icon is the image one.
    QCOMPARE(icon(QStringLiteral("Fables")), QStringLiteral("menu_book"));
    QCOMPARE(icon(QStringLiteral("Chime")), QStringLiteral("equalizer"));
    QCOMPARE(icon(QStringLiteral("Untitled")), QStringLiteral("image"));
    // The leading space is part of the label's text, so the comparison includes it.
    QCOMPARE(textOf(inCard(view, QStringLiteral("Fables"), "cardLikes")), QStringLiteral(" 4"));
    // The dislikes line shows only when there are any; its room stays.
    QQuickItem *dislikes = inCard(view, QStringLiteral("Fables"), "cardDislikes");
    QCOMPARE(textOf(dislikes), QStringLiteral("Не нравится: 2"));
    QCOMPARE(dislikes->opacity(), 1.0);
    // A count of zero is hidden through opacity and not through visibility, because an invisible
    // item would give up its place in a layout. The equal heights checked next depend on that:
    // Chime has no dislikes and no tags, Fables has both.
    QCOMPARE(inCard(view, QStringLiteral("Chime"), "cardDislikes")->opacity(), 0.0);
    QCOMPARE(find(view, QStringLiteral("exchangeCard_Chime"))->height(),
        find(view, QStringLiteral("exchangeCard_Fables"))->height());
    // The row's children may include helpers that show nothing, as a Repeater is an item too. Only
    // children with a text property count as chips.
    QStringList chips;
    for (QQuickItem *chip : inCard(view, QStringLiteral("Fables"), "cardTags")->childItems()) {
        if (chip->property("text").isValid())
            chips.append(chip->property("text").toString());
    }
    QCOMPARE(chips, (QStringList { QStringLiteral("5"), QStringLiteral("true") }));
    // Nothing is busy and nothing was said: no progress panel.
    QVERIFY(!find(view, QStringLiteral("exchangeProgressPanel"))->isVisible());
    QCOMPARE(guard.warnings(), QStringList());
}

// Signed out, the buttons stay clickable but end in a notice. Each click expects a different text,
// so a notice left by the click before can't satisfy the next check.
void ExchangeUiTest::signedOutButtonsOnlySayToSignIn()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed(false);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_Fables")));
    // Both baselines are taken after the screen is up, which leaves out whatever earlier tests and
    // the start of this state have recorded.
    const qsizetype haptics = m_platform.haptics->played.size();
    const int sent = int(m_server.requests.size());
    click(view, inCard(view, QStringLiteral("Fables"), "likeButton"));
    QTRY_COMPARE(
        textOf(find(view, QStringLiteral("exchangeNotice"))), QStringLiteral("Sign in to react"));
    click(view, inCard(view, QStringLiteral("Fables"), "saveButton"));
    QTRY_COMPARE(textOf(find(view, QStringLiteral("exchangeNotice"))),
        QStringLiteral("Sign in to save files"));
    state->exchange()->setExchangeNotice(QString());
    // Counts the file dialogs opened so far. The sign-in rule must apply before a file is asked
    // for, so this number may not grow.
    const qsizetype dialogs = m_platform.dialogs->titles.size();
    click(view, find(view, QStringLiteral("publishButton")));
    QTRY_COMPARE(textOf(find(view, QStringLiteral("exchangeNotice"))),
        QStringLiteral("Sign in to publish files"));
    QCOMPARE(m_platform.dialogs->titles.size(), dialogs);
    QCOMPARE(int(m_server.requests.size()), sent);
    // Only the publish button's own press played; the card buttons did not.
    QCOMPARE(m_platform.haptics->played.size(), haptics + 1);
    QCOMPARE(guard.warnings(), QStringList());
}

// The user is signed in here, so it is the card's missing id alone that keeps the like from the
// server. The tap still plays its haptic, but there is no request, no notice and no busy state.
void ExchangeUiTest::aSampleCardsLikeIsOnlyATap()
{
    auto state = stateWithFeed();
    QQuickView view;
    QVERIFY(show(view, state.get()));
    const QString sample = ExchangeItem::samples().first().title;
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_") + sample));
    const qsizetype haptics = m_platform.haptics->played.size();
    const int sent = int(m_server.requests.size());
    click(view, inCard(view, sample, "likeButton"));
    QTRY_COMPARE(m_platform.haptics->played.size(), haptics + 1);
    // The haptic can play before a request would arrive. The pause gives a wrongly sent one time
    // to be recorded; without it the next check could pass too early.
    QTest::qWait(100);
    QCOMPARE(int(m_server.requests.size()), sent);
    QCOMPARE(state->exchange()->exchangeNotice(), QString());
    QVERIFY(!state->exchange()->exchangeBusy());
}

// Goes through three rounds with the publish button: no file chosen, a sheet closed without
// publishing, and a sheet that is submitted. Each round waits until the sheet has gone or come
// before the next begins.
void ExchangeUiTest::publishAsksForAFileAndTheSheetSendsIt()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed();
    QTemporaryDir folder;
    // The name has two dots to show that only the last suffix is dropped: My Book.v2.pdf gives the
    // title My Book.v2, not My Book.
    const QString file
        = writeFile(QDir(folder.path()), QStringLiteral("My Book.v2.pdf"), "%PDF-1.4");
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("publishButton")));

    // An empty optional stands for a file dialog that was cancelled.
    m_platform.dialogs->nextPath = std::nullopt;
    click(view, find(view, QStringLiteral("publishButton")));
    QTRY_COMPARE(
        textOf(find(view, QStringLiteral("exchangeNotice"))), QStringLiteral("No file selected"));
    QVERIFY(!sheet(view));

    // The path stays set, so the later click on the publish button opens a sheet for the same file
    // without setting it again.
    m_platform.dialogs->nextPath = file;
    click(view, find(view, QStringLiteral("publishButton")));
    // The pointer is tested first because the sheet doesn't exist right after the click. Waiting
    // for opened, and not just for the object, lets the opening finish before the fields are used.
    QTRY_VERIFY(sheet(view) && sheet(view)->property("opened").toBool());
    auto *titleField = sheet(view)->findChild<QQuickItem *>(QStringLiteral("publishTitleField"));
    QCOMPARE(titleField->property("text").toString(), QStringLiteral("My Book.v2"));
    QCOMPARE(titleField->property("label").toString(), QStringLiteral("Название"));
    // Closed without publishing: nothing is sent.
    QMetaObject::invokeMethod(sheet(view), "close");
    QTRY_VERIFY(!sheet(view));
    QCOMPARE(requestsTo(QStringLiteral("/api/exchange/upload")), 0);

    click(view, find(view, QStringLiteral("publishButton")));
    QTRY_VERIFY(sheet(view) && sheet(view)->property("opened").toBool());
    QObject *open = sheet(view);
    // An emptied title must fall back to the file's name, so the body sent is expected to hold My
    // Book.v2 again.
    open->findChild<QQuickItem *>(QStringLiteral("publishTitleField"))
        ->setProperty("text", QString());
    // The spaces around the text are there to be trimmed: Second edition is what arrives.
    open->findChild<QQuickItem *>(QStringLiteral("publishDescriptionField"))
        ->setProperty("text", QStringLiteral(" Second edition "));
    // Eleven pieces between commas, one of them blank. That leaves ten usable tags, two more than
    // the eight that are sent.
    open->findChild<QQuickItem *>(QStringLiteral("publishTagsField"))
        ->setProperty("text", QStringLiteral("a, ,b,c,d,e,f,g,h,i,j"));
    click(view, open->findChild<QQuickItem *>(QStringLiteral("publishSubmitButton")));
    // The sheet closes when the publication starts and doesn't wait for its end; progress then
    // shows in the panel. The pointer held in open must not be used from here on.
    QTRY_VERIFY(!sheet(view));
    QTRY_VERIFY(state->exchange()->exchangeBusy());
    QTRY_COMPARE(
        textOf(find(view, QStringLiteral("exchangeNotice"))), QStringLiteral("Publishing card"));
    // Reads the store and not the label, so it holds as soon as the operation has set its last
    // notice.
    QTRY_COMPARE(state->exchange()->exchangeNotice(), QStringLiteral("Published to Exchange"));
    const auto publish = std::find_if(m_server.requests.cbegin(), m_server.requests.cend(),
        [](const RecordedRequest &r) { return r.path == QLatin1String("/api/exchange/publish"); });
    QVERIFY(publish != m_server.requests.cend());
    const QJsonObject body = QJsonDocument::fromJson(publish->body).object();
    QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("My Book.v2"));
    QCOMPARE(
        body.value(QStringLiteral("description")).toString(), QStringLiteral("Second edition"));
    QCOMPARE(body.value(QStringLiteral("tags")).toArray().size(), 8);
    QCOMPARE(guard.warnings(), QStringList());
}

// Drag events are built by hand and sent straight to the window, which needs no real drag.
// sendEvent returns after the event is handled, and the events only point to their QMimeData, so
// the data has to live until then.
void ExchangeUiTest::aDroppedFileOpensTheSheetForIt()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed();
    QTemporaryDir folder;
    const QString file
        = writeFile(QDir(folder.path()), QStringLiteral("dropped song.flac"), "fLaC");
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_Fables")));
    QQuickItem *hint = find(view, QStringLiteral("exchangeDropHint"));
    // The middle of the 1100 by 900 window that show makes by default; a change of that size
    // should move this point too.
    const QPoint centre(550, 450);
    // The publish test has already uploaded on the shared server, so the starting number is not
    // zero.
    const int uploads = requestsTo(QStringLiteral("/api/exchange/upload"));

    // A web address is not a file on this machine, so dragging it in must not raise the hint.
    QMimeData webOnly;
    webOnly.setUrls({ QUrl(QStringLiteral("https://example.com/a.flac")) });
    QDragEnterEvent refused(centre, Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &refused);
    QVERIFY(!hint->isVisible());
    // Ends the refused drag, so the next enter event starts a new one and doesn't fall into the
    // old.
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(&view, &left);

    QMimeData local;
    local.setUrls({ QUrl::fromLocalFile(file) });
    QDragEnterEvent enter(centre, Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QTRY_VERIFY(hint->isVisible());
    QDropEvent drop(centre, Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    QTRY_VERIFY(!hint->isVisible());
    QTRY_VERIFY(sheet(view) && sheet(view)->property("opened").toBool());
    // The sheet holds the local path, not the file URL the drop carried. Opening it uploads
    // nothing, as the unchanged upload count below shows.
    QCOMPARE(sheet(view)->property("path").toString(), file);
    QCOMPARE(sheet(view)
                 ->findChild<QQuickItem *>(QStringLiteral("publishTitleField"))
                 ->property("text")
                 .toString(),
        QStringLiteral("dropped song"));
    QCOMPARE(requestsTo(QStringLiteral("/api/exchange/upload")), uploads);
    QCOMPARE(guard.warnings(), QStringList());
}

void ExchangeUiTest::theProgressPanelShowsWhileBusy()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed();
    QTemporaryDir folder;
    const QString file = writeFile(QDir(folder.path()), QStringLiteral("slow.txt"), "slow");
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_Fables")));
    // Starts the publication on the store directly, without the sheet. The checks from here until
    // the notice is cleared have to run while the server still holds its answer back.
    state->exchange()->startPublish(QString(), file, {}, QStringLiteral("Slow"));
    // The card waits on the server: busy, the bar at the card's stage, buttons off.
    QTRY_COMPARE(
        textOf(find(view, QStringLiteral("exchangeNotice"))), QStringLiteral("Publishing card"));
    QCOMPARE(find(view, QStringLiteral("exchangeProgressBar"))->property("value").toDouble(), 0.82);
    QVERIFY(!inCard(view, QStringLiteral("Fables"), "likeButton")->isEnabled());
    // Clearing the notice during the operation shows which text the panel falls back to. A notice
    // appears as it was set, in English here, while the fallback follows the user's language.
    state->exchange()->setExchangeNotice(QString());
    // With no notice the panel says the exchange is at work, in the user's language.
    QTRY_COMPARE(
        textOf(find(view, QStringLiteral("exchangeNotice"))), QStringLiteral("Обмен работает"));
    QTRY_VERIFY(!state->exchange()->exchangeBusy());
    // The bar ends full and stays so after the exchange is no longer busy; it doesn't drop back to
    // zero.
    QTRY_COMPARE(
        find(view, QStringLiteral("exchangeProgressBar"))->property("value").toDouble(), 1.0);
    QTRY_VERIFY(inCard(view, QStringLiteral("Fables"), "likeButton")->isEnabled());
    QCOMPARE(guard.warnings(), QStringList());
}

// A like redraws its own card; a refresh that brings one new card inserts it
// and leaves every other card the object it was.
void ExchangeUiTest::aLikeChangesOneCardAndARefreshKeepsTheRest()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed();
    QList<ExchangeItem> feed;
    // Forty cards with as many likes as their index, so card-1 starts at 1 like and no dislikes.
    // They take the place of the four cards from stateWithFeed.
    for (int i = 0; i < 40; ++i)
        feed.append(serviceCard(QStringLiteral("c%1").arg(i), QStringLiteral("card-%1").arg(i),
            QStringLiteral("photo"), i, 0));
    state->exchange()->showFeed(feed);
    QQuickView view;
    QVERIFY(show(view, state.get()));
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_card-1")));
    // QPointer turns null when its card is destroyed. A card made anew under the same name then
    // fails the comparison below, even if it landed at the old address.
    QMap<QString, QPointer<QQuickItem>> before;
    for (QQuickItem *card : find(view, QStringLiteral("exchangeGrid"))->childItems()) {
        if (card->objectName().startsWith(QLatin1String("exchangeCard_")))
            before.insert(card->objectName(), card);
    }
    // Guards against an empty result: with no cards gathered, the loop that compares them would
    // pass without checking anything.
    QVERIFY(before.size() >= 6);
    // The QML property gives the model itself, whose signals are needed here. The C++ getter of
    // the same name is used below to read single cards. The spies start after the first feed, so
    // only later changes count.
    auto *model = state->exchange()->property("exchangeItems").value<QAbstractItemModel *>();
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    click(view, inCard(view, QStringLiteral("card-1"), "likeButton"));
    QTRY_COMPARE(state->exchange()->exchangeNotice(), QStringLiteral("Like saved"));
    // From 1 like and 0 dislikes to the server's 5 and 1. The dislikes line therefore turns
    // visible too, which proves that both counts were redrawn.
    QTRY_COMPARE(textOf(inCard(view, QStringLiteral("card-1"), "cardLikes")), QStringLiteral(" 5"));
    QTRY_COMPARE(inCard(view, QStringLiteral("card-1"), "cardDislikes")->opacity(), 1.0);
    // Takes over the liked card with its new counts. The old copy still has 1 like, and showing it
    // again would change that row in addition to inserting the new one.
    feed[1] = state->exchange()->exchangeItems().at(1);
    feed.prepend(serviceCard(
        QStringLiteral("new"), QStringLiteral("card-new"), QStringLiteral("book"), 0, 0));
    state->exchange()->showFeed(feed);
    // The spy exists before the frame is asked for, so the signal can't be missed. After a drawn
    // frame the view has laid out the longer feed, and the lookups below see its final cards.
    QSignalSpy drawn(&view, &QQuickWindow::frameSwapped);
    view.update();
    QVERIFY(drawn.wait());
    for (auto card = before.cbegin(); card != before.cend(); ++card)
        QCOMPARE(find(view, card.key()), card.value().data());
    // A reset would make the view drop its cards, and a removal paired with an insertion would
    // make some of them anew. One insertion alone is the smallest edit that turns the old feed
    // into this one.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(guard.warnings(), QStringList());
}

void ExchangeUiTest::aLongFeedMakesOnlyTheCardsInSight()
{
    QmlWarningGuard guard;
    auto state = stateWithFeed();
    QList<ExchangeItem> feed;
    for (int i = 0; i < 2000; ++i)
        feed.append(serviceCard(QString::number(i), QStringLiteral("card-%1").arg(i),
            QStringLiteral("book"), i, i % 3, { QStringLiteral("tag") }));
    state->exchange()->showFeed(feed);
    QQuickView view;
    // Doesn't use show, which would wait for the window first: the grid has to be watched as early
    // as possible, while its cards are being made.
    showScreen(view, state.get(), QStringLiteral("Exchange/ExchangeScreen.qml"), QSize(1280, 752));
    QQuickItem *grid = find(view, QStringLiteral("exchangeGrid"));
    QVERIFY(grid);
    qsizetype most = 0;
    // Keeps the highest number of children and not the last. A view that made all 2000 cards and
    // then dropped most would end with a small count but still fail here.
    QObject::connect(grid, &QQuickItem::childrenChanged,
        [&] { most = std::max(most, grid->childItems().size()); });
    QTRY_VERIFY(find(view, QStringLiteral("exchangeCard_card-0")));
    QSignalSpy drawn(&view, &QQuickWindow::frameSwapped);
    view.update();
    QVERIFY(drawn.wait());
    QQuickItem *list = find(view, QStringLiteral("exchangeList"));
    // The limit is worked out from the list as it is laid out, so it must be read after the frame
    // has been drawn.
    const qsizetype bound = cardsInReach(list);
    QVERIFY2(
        most <= bound, qPrintable(QStringLiteral("%1 items, at most %2").arg(most).arg(bound)));
    QCOMPARE(list->property("columns").toInt(), 3);
    QCOMPARE(guard.warnings(), QStringList());
}

// Supplies main with a GUI application. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ExchangeUiTest)
#include "tst_exchange_ui.moc"
