// The appearance and navigation operations of the state: haptics by mode and
// kind, scaled durations, tab moves, wallpaper choices and the chats badge.
#include "app/velunt_state.h"
#include "support/fake_platform.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

// Each test builds a fresh state over recording and scripted platform doubles, drives one
// operation of the state or its stores, and reads the result back from the state or from the
// double. A slot whose name ends in _data fills a table, and Qt Test then runs its namesake once
// per row. The state finishes restoring its session before a test touches it, so what a test
// counts afterwards comes from its own calls.
Q_DECLARE_METATYPE(HapticFeedback)

namespace {

// The two doubles are held here as well as by the platform, so a test can script a dialog or read
// the played haptics after handing them over. They are declared before the state, which is
// therefore destroyed first.
struct Fixture
{
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<VeluntState> state;

    Fixture()
    {
        auto platform = std::make_shared<VeluntPlatform>();
        platform->serverBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        platform->secureStore = std::make_shared<MemorySecureStore>();
        platform->haptics = haptics;
        platform->dialogs = dialogs;
        state = testState(platform);
        // The restore goes on after the state is built and needs the event loop. Without this wait
        // its changes could mix with those a test counts, as setTabKeepsIndexAndClicks does with
        // an exact number of signals.
        waitUntil([this] { return !state->restoringSession(); });
    }

    // Reads the order through the store's public list, so the tests compare what a navigation bar
    // would be given.
    QStringList tabIds() const
    {
        QStringList ids;
        for (const NavDestinationSpec &entry : state->appearance()->tabOrder())
            ids.append(entry.id);
        return ids;
    }
};

} // namespace

class AppearanceOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void haptics_data();
    void haptics();
    void scaledDurations_data();
    void scaledDurations();
    void moveTab_data();
    void moveTab();
    void droppingARowMovesItIntoTheGap();
    void setTabKeepsIndexAndClicks();
    void wallpaperChoices();
    void chatsBadge();
};

// In "off" nothing plays, and "medium" and "strong" give their own impact in the rows listed.
// Under "light" the kind decides: "select" clicks, "tap" is light and "strong" is medium.
void AppearanceOperationsTest::haptics_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("feedback"); // -1: none

    // The enum values become plain integers so that -1 can share their column and mean that no
    // feedback is expected.
    const int light = int(HapticFeedback::LightImpact), medium = int(HapticFeedback::MediumImpact),
              heavy = int(HapticFeedback::HeavyImpact), click = int(HapticFeedback::SelectionClick);
    QTest::newRow("off select") << "off"
                                << "select" << -1;
    QTest::newRow("off strong") << "off"
                                << "strong" << -1;
    QTest::newRow("medium tap") << "medium"
                                << "tap" << medium;
    QTest::newRow("medium strong") << "medium"
                                   << "strong" << medium;
    QTest::newRow("strong select") << "strong"
                                   << "select" << heavy;
    QTest::newRow("light strong") << "light"
                                  << "strong" << medium;
    QTest::newRow("light select") << "light"
                                  << "select" << click;
    QTest::newRow("light tap") << "light"
                               << "tap" << light;
    // A mode and a kind that are both unknown end in a light impact, not in silence.
    QTest::newRow("unknown mode, other kind") << "buzz"
                                              << "whatever" << light;
}

void AppearanceOperationsTest::haptics()
{
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    QFETCH(int, feedback);
    Fixture fixture;
    fixture.state->appearance()->setHapticMode(mode);
    fixture.state->appearance()->playHaptic(kind);
    if (feedback < 0) {
        QVERIFY(fixture.haptics->played.isEmpty());
    } else {
        // The size comes first because first() needs a filled list; it also catches an operation
        // that plays twice.
        QCOMPARE(fixture.haptics->played.size(), 1);
        QCOMPARE(int(fixture.haptics->played.first()), feedback);
    }
}

// The result is the base in milliseconds times the scale, so 0.6 x 220 gives 132. A scale of 0
// gives 0 and is not replaced by a default or a minimum.
void AppearanceOperationsTest::scaledDurations_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("scaled");
    QTest::newRow("1.6 x 220") << 1.6 << 220 << 352;
    QTest::newRow("0.6 x 220") << 0.6 << 220 << 132;
    QTest::newRow("0.7 x 260 rounds") << 0.7 << 260 << 182;
    QTest::newRow("1.3 x 240") << 1.3 << 240 << 312;
    QTest::newRow("0 is instant") << 0.0 << 260 << 0;
}

void AppearanceOperationsTest::scaledDurations()
{
    QFETCH(double, scale);
    QFETCH(int, base);
    QFETCH(int, scaled);
    Fixture fixture;
    fixture.state->appearance()->setMotionScale(scale);
    QCOMPARE(fixture.state->appearance()->scaledDuration(base), scaled);
}

// The target is the index the tab has after the move: taking "books" from 0 to 4 puts it last of
// five. A source index of 7 lies outside the list and leaves the order alone.
void AppearanceOperationsTest::moveTab_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("profile first") << 4 << 0 << "profile books exchange cloud chats";
    QTest::newRow("first to the end") << 0 << 4 << "exchange cloud chats profile books";
    QTest::newRow("in place") << 2 << 2 << "books exchange cloud chats profile";
    QTest::newRow("outside the list") << 7 << 0 << "books exchange cloud chats profile";
}

void AppearanceOperationsTest::moveTab()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    Fixture fixture;
    fixture.state->appearance()->moveTab(from, to);
    QCOMPARE(fixture.tabIds().join(QLatin1Char(' ')), order);
}

// dropTab counts gaps between rows, while moveTab counts final positions. With five rows the gaps
// run from 0 to 5, numbered before the dragged row is lifted out, so a downward drag ends one
// index below its gap.
void AppearanceOperationsTest::droppingARowMovesItIntoTheGap()
{
    Fixture fixture;
    fixture.state->appearance()->dropTab(0, 5); // the first row dragged to the end
    QCOMPARE(fixture.tabIds().join(QLatin1Char(' ')),
        QStringLiteral("exchange cloud chats profile books"));
    // An upward drag needs no such correction: gap 0 becomes index 0, and the default order is
    // back for the next step.
    fixture.state->appearance()->dropTab(4, 0);
    QCOMPARE(fixture.tabIds().join(QLatin1Char(' ')),
        QStringLiteral("books exchange cloud chats profile"));
    // Gap 3 lies between "cloud" and "chats". Lifting "exchange" from index 1 shifts that gap to
    // 2, which is where it lands.
    fixture.state->appearance()->dropTab(1, 3);
    QCOMPARE(fixture.tabIds().join(QLatin1Char(' ')),
        QStringLiteral("books cloud exchange chats profile"));
}

void AppearanceOperationsTest::setTabKeepsIndexAndClicks()
{
    Fixture fixture;
    // The spy is attached after the fixture is ready, so the count below covers setTab alone.
    QSignalSpy changes(fixture.state.get(), &VeluntState::changed);
    fixture.state->setTab(3);
    QCOMPARE(fixture.state->selectedTab(), 3);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(fixture.haptics->played, QList<HapticFeedback> { HapticFeedback::SelectionClick });
    fixture.state->appearance()->moveTab(3, 0); // a reorder keeps the index, not the destination
    QCOMPARE(fixture.state->selectedTab(), 3);
    // Index 3 held "chats" before the move. With "chats" at the front the order is chats, books,
    // exchange, cloud, profile, so the same index now means "cloud".
    QCOMPARE(fixture.state->appearance()->tabOrder().at(3).id, QStringLiteral("cloud"));
}

void AppearanceOperationsTest::wallpaperChoices()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    fixture.dialogs->nextPath = QStringLiteral("/pictures/sky.png");
    runTask(state.appearance()->pickCustomWallpaper());
    QCOMPARE(state.appearance()->customWallpaperPath(), QStringLiteral("/pictures/sky.png"));
    QCOMPARE(fixture.dialogs->titles.last(), QStringLiteral("Velunt wallpaper"));

    fixture.dialogs->nextPath.reset(); // cancelled: the previous image stays
    runTask(state.appearance()->pickCustomWallpaper());
    QCOMPARE(state.appearance()->customWallpaperPath(), QStringLiteral("/pictures/sky.png"));

    // Choosing a preset also drops the custom image, so the two do not stay set side by side.
    state.appearance()->setWallpaperPreset(*WallpaperPreset::byId(QStringLiteral("aurora")));
    QVERIFY(state.appearance()->customWallpaperPath().isNull());
    QCOMPARE(state.appearance()->wallpaperPreset().id, QStringLiteral("aurora"));

    fixture.dialogs->nextPath = QStringLiteral("/pictures/chat.jpg");
    runTask(state.appearance()->pickCustomChatWallpaper());
    QCOMPARE(fixture.dialogs->titles.last(), QStringLiteral("Velunt chat wallpaper"));
    QCOMPARE(state.appearance()->customChatWallpaperPath(), QStringLiteral("/pictures/chat.jpg"));
    // Clearing removes the custom path and leaves the preset in force, here one that the test has
    // not set itself.
    state.appearance()->clearCustomChatWallpaper();
    QVERIFY(state.appearance()->customChatWallpaperPath().isNull());
    QCOMPARE(state.appearance()->chatWallpaperPreset().id, QStringLiteral("paper_garden"));

    state.appearance()->setPalette(Palette::moon());
    QCOMPARE(state.appearance()->palette(), Palette::moon());
    QVERIFY(!AppearanceStore::fileExists(QStringLiteral("/no/such/velunt/file.png")));
    QVERIFY(!AppearanceStore::fileExists(QString()));
}

// The badge is the larger of two numbers, the unread messages of the chats and the unread
// notifications, and not their sum.
void AppearanceOperationsTest::chatsBadge()
{
    Fixture fixture;
    VeluntState &state = *fixture.state;
    QList<DemoChat> chats;
    for (qint64 unread : { 2, 0, 5, -3 }) {
        DemoChat chat;
        chat.id = QString::number(chats.size());
        chat.unreadCount = unread;
        chats.append(chat);
    }
    state.chats()->mutableChats().replaceAll(chats);
    state.notifications()->setUnreadNotifications(4);
    // The negative count is taken as zero: 2 + 0 + 5 + 0 = 7, which beats the 4 notifications.
    // Adding -3 as it stands would give 4.
    QCOMPARE(state.badgeCount(QStringLiteral("chats")), 7);
    QCOMPARE(state.badgeCount(QStringLiteral("books")), 0);
    state.notifications()->setUnreadNotifications(9);
    QCOMPARE(state.badgeCount(QStringLiteral("chats")), 9);
    QCOMPARE(VeluntState::navBadgeText(7), QStringLiteral("7"));
    // 99 is still written out; 150 is past the limit and shows as "99+".
    QCOMPARE(VeluntState::navBadgeText(99), QStringLiteral("99"));
    QCOMPARE(VeluntState::navBadgeText(150), QStringLiteral("99+"));
}

QTEST_GUILESS_MAIN(AppearanceOperationsTest)
#include "tst_appearance_operations.moc"
