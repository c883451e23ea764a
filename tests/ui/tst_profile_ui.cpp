// The profile destination as a user sees it: the badges by staff level and
// plan, the security panel's device area and buttons, the privacy lists, and
// the privacy menus of a Russian interface against a real dev server.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/devserver_process.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>

namespace {

// The risk is fixed at high so that a revoked session shows which of the two wins the badge, and
// the fingerprint fields stay unset for the check of the details text.
VeluntDeviceSession session(const QString &id, bool current = false, bool revoked = false)
{
    VeluntDeviceSession made;
    made.id = id;
    made.current = current;
    made.revoked = revoked;
    made.riskLevel = QStringLiteral("high");
    return made;
}

} // namespace

// All tests but one talk to the canned server, so what they show is put into the state by hand;
// the test of saved privacy modes starts a real server of its own. Each test builds its own state,
// while the canned server and the platform are shared.
class ProfileUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadVeluntFonts();
        // The Controls style can only be chosen before the first QML that uses Qt Quick Controls
        // is loaded, so it is set here and not in the tests.
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void badgesFollowTheLevelAndThePlan();
    void deviceAreaShowsFourRowsAndTheRest();
    void privacyListsShowShortIds();
    void privacyMenusKeepTheirModeWhenTheLanguageChanges();
    void privacyMenusShowWhatWasSavedInTheChosenLanguage();
    void aChosenLanguageReachesTheProfileOnlyWhenSignedIn();
    void focusOutOfViewScrollsIntoView();

private:
    // Gives a state with user signed in locally. The restore of a saved session has to end first,
    // or its result could replace this sign-in, and _syncUserFlags then brings the account's flags
    // in line with the user.
    std::unique_ptr<VeluntState> signedInState(const VeluntUser &user)
    {
        auto state = testState(m_platform.make(m_server.baseUrl()));
        waitUntil([&] { return !state->restoringSession(); });
        signInLocally(*state, user);
        state->account()->_syncUserFlags();
        return state;
    }
    QQuickItem *find(QQuickView &view, const QString &name)
    {
        return findItem(view.contentItem(), name);
    }
    // The visible item under root whose text is text (an entry of an open menu).
    static QQuickItem *withText(QQuickItem *root, const QString &text)
    {
        // The parent is tested before its children, so a menu entry is returned rather than a
        // label inside it with the same text. Hidden branches give no match, because visibility in
        // Qt Quick includes that of the parents. The caller gets null while the menu is still
        // closed, which lets it poll.
        if (root->isVisible() && root->property("text").toString() == text)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = withText(child, text))
                return found;
        }
        return nullptr;
    }
    static void click(QQuickView &view, QQuickItem *item)
    {
        QTest::mouseClick(&view, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Answers every request with status 200 and an empty JSON list, and records it. The records
    // add up across tests, so a test that counts requests clears them first.
    CannedServer m_server { [](const RecordedRequest &) {
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    TestPlatform m_platform;
};

void ProfileUiTest::badgesFollowTheLevelAndThePlan()
{
    QmlWarningGuard guard;
    VeluntUser user = annUser();
    user.adminLevel = 0;
    user.adminPrefixVisible = true;
    user.subscriptionTier = QStringLiteral("free");
    user.subscriptionPrefixVisible = true;
    auto state = signedInState(user);
    // Declared after state and so destroyed before it, which keeps the bindings of the screen from
    // outliving the object they read.
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Account/ProfileScreen.qml"), QSize(420, 900));
    QTRY_VERIFY(find(view, QStringLiteral("adminBadge")));

    // Level 0: the "Admin" badge follows the flag alone; no staff switch.
    QVERIFY(find(view, QStringLiteral("adminBadge"))->isVisible());
    QVERIFY(!find(view, QStringLiteral("adminPrefix"))->isVisible());
    // On "free" the plan badge never shows, whatever the service says.
    QVERIFY(!find(view, QStringLiteral("planBadge"))->isVisible());
    QVERIFY(!find(view, QStringLiteral("planPrefix"))->isVisible());

    // Free, then pro: the badge the service reported stays off until switched on.
    state->account()->setTier(QStringLiteral("free"));
    // The user came with the plan badge switched on, yet moving to pro brings up only the switch.
    // The badge has to wait for toggleSubscriptionPrefix.
    state->account()->setTier(QStringLiteral("pro"));
    QTRY_VERIFY(find(view, QStringLiteral("planPrefix"))->isVisible());
    QVERIFY(!find(view, QStringLiteral("planBadge"))->isVisible());
    state->account()->toggleSubscriptionPrefix(true);
    QTRY_VERIFY(find(view, QStringLiteral("planBadge"))->isVisible());
    QCOMPARE(find(view, QStringLiteral("planBadge"))->property("text").toString(),
        QStringLiteral("PRO"));

    // A staff member sees the switch.
    user.adminLevel = 1;
    state->session()->setUser(user);
    state->account()->_syncUserFlags();
    QTRY_VERIFY(find(view, QStringLiteral("adminPrefix"))->isVisible());
    QCOMPARE(guard.warnings(), QStringList());
}

void ProfileUiTest::deviceAreaShowsFourRowsAndTheRest()
{
    QmlWarningGuard guard;
    auto state = signedInState(annUser());
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Security/SecurityPanel.qml"), QSize(420, 1400));
    QTRY_VERIFY(find(view, QStringLiteral("securityEmpty")));
    QCOMPARE(find(view, QStringLiteral("securityEmpty"))->property("text").toString(),
        QStringLiteral("Open after login to load current devices."));

    VeluntSecuritySummary summary;
    // The count in the summary is independent of the list, which holds four sessions that are not
    // revoked. The "Only this device" button is checked against this count.
    summary.activeSessions = 1;
    const QList<VeluntDeviceSession> five { session(QStringLiteral("d1"), true),
        session(QStringLiteral("d2"), false, true), session(QStringLiteral("d3")),
        session(QStringLiteral("d4")), session(QStringLiteral("d5")) };
    state->security()->showSecurity(summary, five, {});
    // The object name carries the number of sessions, so finding it with 5 means the new list has
    // reached the panel.
    QTRY_VERIFY(find(view, QStringLiteral("security-devices-5")));
    QVERIFY(find(view, QStringLiteral("deviceRow_d4")));
    // Four rows are shown and d5 is the fifth, which leaves 5 - 4 = 1 for the line "+1 more
    // sessions".
    QVERIFY(!find(view, QStringLiteral("deviceRow_d5")));
    QTRY_VERIFY(find(view, QStringLiteral("moreSessions"))->isVisible());
    QCOMPARE(find(view, QStringLiteral("moreSessions"))->property("text").toString(),
        QStringLiteral("+1 more sessions"));
    // Current and revoked sessions have no revoke button; REVOKED beats the risk.
    QVERIFY(!findItem(find(view, QStringLiteral("deviceRow_d1")), QStringLiteral("revokeDevice"))
                 ->isVisible());
    QQuickItem *revoked = find(view, QStringLiteral("deviceRow_d2"));
    QVERIFY(!findItem(revoked, QStringLiteral("revokeDevice"))->isVisible());
    QCOMPARE(findItem(revoked, QStringLiteral("deviceBadge"))->property("text").toString(),
        QStringLiteral("REVOKED"));
    QVERIFY(findItem(find(view, QStringLiteral("deviceRow_d3")), QStringLiteral("revokeDevice"))
                ->isVisible());
    QCOMPARE(findItem(revoked, QStringLiteral("deviceDetails"))->property("text").toString(),
        QStringLiteral("No fingerprint details yet"));
    // One active session: "Only this device" is off; two turn it on.
    QVERIFY(!find(view, QStringLiteral("onlyThisDevice"))->isEnabled());
    summary.activeSessions = 2;
    // The first four sessions fill the rows exactly, 4 - 4 = 0 are left over, and the extra line
    // goes away. The list itself has fewer sessions than before, so only the summary can be what
    // enables the button.
    state->security()->showSecurity(summary, five.mid(0, 4), {});
    QTRY_VERIFY(find(view, QStringLiteral("onlyThisDevice"))->isEnabled());
    QTRY_VERIFY(!find(view, QStringLiteral("moreSessions"))->isVisible());
    QCOMPARE(guard.warnings(), QStringList());
}

void ProfileUiTest::privacyListsShowShortIds()
{
    QmlWarningGuard guard;
    auto state = signedInState(annUser());
    VeluntPrivacySettings settings;
    settings.messageMode = QStringLiteral("added-later");
    // The second id equals the first twelve characters of the first. The chips are looked up by
    // the full id, so two users whose ids begin alike must still get a chip each.
    settings.messageDenyUserIds
        = { QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789ab") };
    state->account()->setPrivacySettings(settings);
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Security/PrivacyPanel.qml"), QSize(420, 1400));
    QTRY_VERIFY(find(view, QStringLiteral("privacyList_messageDeny")));
    QQuickItem *deny = find(view, QStringLiteral("privacyList_messageDeny"));
    QVERIFY(findItem(deny, QStringLiteral("privacyChip_0123456789abcdef")));
    QVERIFY(findItem(deny, QStringLiteral("privacyChip_0123456789ab")));
    // An unknown mode shows as the first entry, "everyone".
    QCOMPARE(find(view, QStringLiteral("messageModeBox"))->property("currentIndex").toInt(), 0);
    // All four lists are there whatever the modes.
    for (const char *kind : { "lastSeenAllow", "lastSeenDeny", "messageAllow", "messageDeny" })
        QVERIFY(find(view, QStringLiteral("privacyList_") + QLatin1String(kind)));
    QCOMPARE(guard.warnings(), QStringList());
}

void ProfileUiTest::privacyMenusKeepTheirModeWhenTheLanguageChanges()
{
    QmlWarningGuard guard;
    auto state = signedInState(annUser());
    VeluntPrivacySettings settings;
    settings.messageMode = QStringLiteral("nobody");
    settings.lastSeenMode = QStringLiteral("mutual_chats");
    state->account()->setPrivacySettings(settings);
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Security/PrivacyPanel.qml"), QSize(420, 1400));
    QQuickItem *messages = nullptr;
    QTRY_VERIFY((messages = find(view, QStringLiteral("messageModeBox"))));
    QQuickItem *lastSeen = find(view, QStringLiteral("lastSeenModeBox"));
    QTRY_COMPARE(messages->property("displayText").toString(), QStringLiteral("Никто"));
    QCOMPARE(lastSeen->property("displayText").toString(), QStringLiteral("Люди из общих чатов"));

    state->session()->setLanguage(QStringLiteral("en"));
    QTRY_COMPARE(messages->property("displayText").toString(), QStringLiteral("Nobody"));
    // The entries get new texts, and the index has to survive that: a box that fell back to its
    // first entry would show 0 here, "everyone", while the stored mode is still "nobody".
    QCOMPARE(messages->property("currentIndex").toInt(), 4);
    QCOMPARE(
        lastSeen->property("displayText").toString(), QStringLiteral("People from shared chats"));
    // The open menu names the modes in the new language too.
    click(view, messages);
    QTRY_VERIFY(withText(view.contentItem(), QStringLiteral("Selected only")));
    QCOMPARE(guard.warnings(), QStringList());
}

// An account made in English, then switched to Russian: picking "Nobody"
// saves it, the interface stays Russian through the reload of the user, and
// the menu shows the saved mode after the save and after a refresh.
void ProfileUiTest::privacyMenusShowWhatWasSavedInTheChosenLanguage()
{
    QmlWarningGuard guard;
    DevServerProcess server { { QStringLiteral("--test-mode") } };
    QVERIFY2(server.start(), qPrintable(server.output()));
    auto state = freshState(server.baseUrl());
    // Chosen before the registration, so the account starts out in English. A later reload of the
    // user that brought this value back would turn the interface English again.
    state->session()->setLanguage(QStringLiteral("en"));
    QVERIFY(
        registerThroughClient(*state, QStringLiteral("rita@example.com"), QStringLiteral("rita")));
    QCOMPARE(state->session()->language(), QStringLiteral("en"));
    state->session()->setLanguage(QStringLiteral("ru"));

    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Security/PrivacyPanel.qml"), QSize(420, 1400));
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QQuickItem *box = nullptr;
    QTRY_VERIFY((box = find(view, QStringLiteral("messageModeBox"))));
    QTRY_COMPARE(box->property("displayText").toString(), QStringLiteral("Все"));
    click(view, box);
    QQuickItem *nobody = nullptr;
    QTRY_VERIFY((nobody = withText(view.contentItem(), QStringLiteral("Никто"))));
    // A menu entry can be found before it is laid out. With height 0 a click on its centre could
    // miss it.
    QTRY_VERIFY(nobody->isVisible() && nobody->height() > 0);
    click(view, nobody);
    // The notice marks the end of the save. It is kept in English in the state even while the
    // interface is Russian.
    QTRY_COMPARE(state->security()->privacyNotice(), QStringLiteral("Privacy settings saved"));
    QCOMPARE(state->account()->privacySettings().messageMode, QStringLiteral("nobody"));

    QCOMPARE(state->session()->language(), QStringLiteral("ru"));
    QTRY_COMPARE(box->property("displayText").toString(), QStringLiteral("Никто"));
    // The text is already right once. The pause gives a late reload of the user or the settings
    // time to undo it before the second look.
    QTest::qWait(100);
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("Никто"));
    QCOMPARE(box->property("currentIndex").toInt(), 4);

    click(view, find(view, QStringLiteral("privacyHeaderRefresh")));
    QTRY_VERIFY(!state->security()->privacyBusy());
    QTest::qWait(100);
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("Никто"));
    QCOMPARE(find(view, QStringLiteral("lastSeenModeBox"))->property("displayText").toString(),
        QStringLiteral("Все"));
    // The server's copy of the user agrees, so the next sign-in stays Russian too.
    const QJsonObject me = runTask(state->session()->api().getJson(QStringLiteral("/auth/me")));
    QCOMPARE(me.value(QStringLiteral("language")).toString(), QStringLiteral("ru"));
    QCOMPARE(guard.warnings(), QStringList());
}

// Signed out the choice stays on the device; signed in it goes into the
// profile with the username, as the profile setup sends it.
void ProfileUiTest::aChosenLanguageReachesTheProfileOnlyWhenSignedIn()
{
    // Reads the recorded requests anew at each call, so it can be polled. Only PATCH requests to
    // the profile count, because other traffic reaches the same server.
    const auto profileUpdates = [&] {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : m_server.requests) {
            if (request.method == "PATCH" && request.path == QLatin1String("/api/profile"))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    };
    auto state = testState(m_platform.make(m_server.baseUrl()));
    waitUntil([&] { return !state->restoringSession(); });
    // Requests from earlier tests and from the start of this state must not be counted. The test
    // that switches to English while signed in, for one, sends a profile update too.
    m_server.requests.clear();
    state->session()->setLanguage(QStringLiteral("en"));
    // That nothing is sent cannot be polled for, so a fixed time has to pass.
    QTest::qWait(200);
    QCOMPARE(profileUpdates(), QList<QJsonObject>());

    signInLocally(*state);
    state->session()->setLanguage(QStringLiteral("ru"));
    QTRY_COMPARE(profileUpdates().size(), 1);
    // The whole body is compared, so an extra field fails as well. As this is also the first
    // update since the clearing, it shows that signing in did not send the earlier English choice.
    QCOMPARE(profileUpdates().first(),
        (QJsonObject { { QStringLiteral("username"), QStringLiteral("ann") },
            { QStringLiteral("language"), QStringLiteral("ru") } }));
    QCOMPARE(state->session()->language(), QStringLiteral("ru"));
}

// Tab may take the focus below the fold; the list follows it both ways.
void ProfileUiTest::focusOutOfViewScrollsIntoView()
{
    QmlWarningGuard guard;
    auto state = signedInState(annUser());
    QQuickView view;
    showScreen(view, state.get(), QStringLiteral("Account/ProfileScreen.qml"), QSize(420, 700));
    QTRY_VERIFY(find(view, QStringLiteral("changeEmail")));
    QQuickItem *list = find(view, QStringLiteral("profileList"));
    // Maps the item into the coordinates of the list's visible area, so the result changes as the
    // list scrolls. The whole item must fit: in a list 600 high, one from 580 to 620 is out of
    // view.
    const auto inView = [&](QQuickItem *item) {
        const QRectF shown = item->mapRectToItem(list, item->boundingRect());
        return shown.top() >= 0 && shown.bottom() <= list->height();
    };
    QQuickItem *changeEmail = find(view, QStringLiteral("changeEmail"));
    // Without this the test would pass on a window tall enough to need no scrolling.
    QVERIFY(!inView(changeEmail));

    // The focus reason is the one a Tab key press gives, so the screen sees the change as keyboard
    // navigation.
    changeEmail->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(inView(changeEmail));
    QQuickItem *signOut = find(view, QStringLiteral("signOutTile"));
    signOut->forceActiveFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(inView(signOut));
}

QTEST_MAIN(ProfileUiTest)
#include "tst_profile_ui.moc"
