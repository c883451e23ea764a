// The main frame: navigation by mouse and keyboard, where the bar goes for each
// placement and window size, the chats badge, the page cross-fade, palette
// changes, and the page frame and card grid the destination screens build on.
// Any QML warning fails a test.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "support/canned_server.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Searches the visual tree: items made by repeaters are not QObject children
// of the item they show in.
QRectF sceneRect(QQuickItem *item)
{
    // Maps the item's own bounds through all its parents, so rectangles of items from different
    // branches can be compared directly.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A signed-in state whose server answers every request with an empty list
// (an empty object for the user), so nothing leaves the loopback.
struct SignedInState
{
    CannedServer server { [](const RecordedRequest &request) {
        // A prefix match, so a query string or a longer path under it gets the object as well.
        // Other paths fall through to the empty list.
        if (request.path.startsWith(QLatin1String("/api/auth/me")))
            return CannedAnswer { 200, "{}", {}, 0 };
        return CannedAnswer { 200, "[]", {}, 0 };
    } };
    TestPlatform platform;
    // Shares the recorder the platform holds, so tests can read and clear what the app played. It
    // is initialised from platform and must stay declared after it.
    std::shared_ptr<RecordingHaptics> haptics = platform.haptics;
    std::unique_ptr<VeluntState> state;

    explicit SignedInState(const QString &placement = QStringLiteral("bottom"))
    {
        state = testState(platform.make(server.baseUrl()));
        state->account()->setOnboardingDone(true);
        signInLocally(*state);
        state->appearance()->setNavPlacement(placement);
    }
};

// The whole app, signed in, so it shows the shell in a window of the given size.
struct Shell : SignedInState
{
    QQuickView view;

    explicit Shell(QSize size, const QString &placement = QStringLiteral("bottom"))
        : SignedInState(placement)
    {
        showScreen(view, state.get(), QStringLiteral("VeluntApp.qml"), size);
    }

    QQuickItem *find(const QString &name) const { return findItem(view.rootObject(), name); }
    QQuickItem *shell() const { return find(QStringLiteral("veluntShell")); }
    QQuickItem *bar() const { return find(QStringLiteral("softNavBar")); }
    QQuickItem *navItem(const QString &id) const { return find(QStringLiteral("navItem_") + id); }
    QObject *pages() const { return find(QStringLiteral("shellPage")); }
    QString currentPage() const
    {
        auto *current = pages() ? pages()->property("currentItem").value<QQuickItem *>() : nullptr;
        return current ? current->objectName() : QString();
    }
    QQuickItem *currentPageItem() const
    {
        return pages() ? pages()->property("currentItem").value<QQuickItem *>() : nullptr;
    }
    // Pages drawn under the page host (the old one stays while it fades out).
    int shownPages() const
    {
        auto *host = qobject_cast<QQuickItem *>(pages());
        int count = 0;
        for (QQuickItem *child : host->childItems()) {
            const bool page = child->objectName().startsWith(QLatin1String("page_"));
            count += page && child->isVisible() ? 1 : 0;
        }
        return count;
    }
    // Shown, laid out to the window, with its first page.
    bool ready() const
    {
        return shell() && bar() && shell()->width() == view.width() && !currentPage().isEmpty();
    }

    void click(QQuickItem *item)
    {
        QTest::mouseClick(&view, Qt::LeftButton, {}, drawnCentre(item));
    }

    // Probes navGroup_0, navGroup_1 and so on until a name is missing, so group names must be
    // numbered without gaps. A split bar gives 2, 3 and an undivided one gives 5.
    QList<int> groupSizes() const
    {
        QList<int> sizes;
        for (int i = 0;; ++i) {
            QQuickItem *group = find(QStringLiteral("navGroup_") + QString::number(i));
            if (!group)
                return sizes;
            int items = 0;
            // Only direct children named as navigation items count, so decoration inside a group
            // does not change the result.
            for (QQuickItem *child : group->childItems())
                items += child->objectName().startsWith(QLatin1String("navItem_")) ? 1 : 0;
            sizes.append(items);
        }
    }
};

// One view from QML text, given a signed-in state, filling a window of the given size.
struct Snippet : SignedInState
{
    QQuickView view;

    Snippet(const QByteArray &qml, QSize size)
    {
        useVeluntModules(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        // Imports that load plugins may finish after setData returns.
        waitUntil([&] { return !component.isLoading(); });
        if (!component.isReady()) { // creating from a broken component crashes in Qt 6.4
            qWarning() << component.errorString();
            return;
        }
        QObject *created = component.createWithInitialProperties(
            { { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
        if (!created)
            return;
        view.setContent(QUrl(), nullptr, created);
        view.resize(size);
        view.show();
    }

    QQuickItem *root() const { return view.rootObject(); }
    QQuickItem *find(const QString &name) const { return findItem(root(), name); }
};

// Notes how much feedback had been played each time a view's action ran.
class PressProbe : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference, so the recorder must outlive the probe.
    explicit PressProbe(const RecordingHaptics &haptics)
        : m_haptics(haptics)
    { }
    QList<qsizetype> feedbackAtPress;

public Q_SLOTS:
    // Records the amount of feedback at the moment of the action: 1 on the first press means the
    // feedback came before it, 0 would mean after.
    void pressed() { feedbackAtPress.append(m_haptics.played.size()); }

private:
    const RecordingHaptics &m_haptics;
};

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clickingNavigationSwitchesDestinations();
    void placementPicksTheBar_data();
    void placementPicksTheBar();
    void chatsBadgeSumsUnread();
    void keyboardSelectsDestinations();
    void pageSwitchCrossFadesUnlessMotionIsOff();
    void aRevisitedDestinationKeepsItsPage();
    void aHiddenBusyBarDoesNotAnimate();
    void paletteChangeRecoloursTheFrame();
    void cardGridFitsColumns_data();
    void cardGridFitsColumns();
    void screenFrameKeepsItsHeaderInside_data();
    void screenFrameKeepsItsHeaderInside();
    void commonViewsFollowTheState();
    void aTapOnAModalDialogReachesNothingBeneathIt_data();
    void aTapOnAModalDialogReachesNothingBeneathIt();
};

void ShellTest::initTestCase()
{
    // As the app runs: Comfortaa, Material icons and the Material style.
    loadVeluntFonts();
    // Takes effect only if it is set before the first Controls import, so it belongs here and not
    // in the fixtures.
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void ShellTest::clickingNavigationSwitchesDestinations()
{
    QmlWarningGuard guard;
    Shell app(QSize(420, 820));
    QTRY_VERIFY(app.ready());
    QCOMPARE(app.currentPage(), QStringLiteral("page_cloud")); // tab 2 at start

    const QList<NavDestinationSpec> order = app.state->appearance()->tabOrder();
    for (int index : { 0, 4, 3, 1, 2 }) {
        const QString id = order[index].id;
        QQuickItem *item = app.navItem(id);
        QVERIFY2(item, qPrintable(id));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), app.state->session()->t(id));

        app.haptics->played.clear();
        app.click(item);
        QTRY_COMPARE(app.currentPage(), QStringLiteral("page_") + id);
        QCOMPARE(app.state->selectedTab(), index);
        QCOMPARE(app.haptics->played, QList<HapticFeedback> { HapticFeedback::SelectionClick });
        // The page left behind is hidden once it has faded out.
        QTRY_COMPARE(app.shownPages(), 1);
    }

    // Labels follow the language.
    app.state->session()->setLanguage(QStringLiteral("en"));
    QTRY_COMPARE(
        app.navItem(QStringLiteral("cloud"))->property("text").toString(), QStringLiteral("Files"));
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::placementPicksTheBar_data()
{
    // Each row gives a window size and the placement the user chose, then the placement expected
    // on screen, the panel's width and the number of items in each group. Choice and result differ
    // where the window does not suit the choice.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("panelWidth");
    QTest::addColumn<QList<int>>("groups");

    const QList<int> one = { 5 };
    // On a phone the panel is 32 narrower than the window: 420 - 32 = 388.
    QTest::newRow("phone, bottom") << QSize(420, 820) << "bottom"
                                   << "bottom" << 388.0 << one;
    QTest::newRow("phone, split") << QSize(420, 820) << "split"
                                  << "split" << 388.0 << QList<int> { 2, 3 };
    // A rail does not fit a phone, so either a left or a right choice has to end somewhere else;
    // here it becomes the bottom bar.
    QTest::newRow("phone, left") << QSize(420, 820) << "left"
                                 << "bottom" << 388.0 << one;
    QTest::newRow("phone, top") << QSize(420, 820) << "top"
                                << "top" << 388.0 << one;
    QTest::newRow("tablet, bottom") << QSize(900, 1100) << "bottom"
                                    << "bottom" << 680.0 << one;
    // Splitting divides the five items into 2 and 3 and, on a tablet, widens the panel from 680 to
    // 760.
    QTest::newRow("tablet, split") << QSize(900, 1100) << "split"
                                   << "split" << 760.0 << QList<int> { 2, 3 };
    QTest::newRow("tablet, right") << QSize(900, 1100) << "right"
                                   << "right" << 82.0 << one;
    // This row and the next sit on both sides of the width limit for a rail. At 839 the choice
    // falls back to the bottom although this window is the taller one, and at 840 the rail
    // appears.
    QTest::newRow("839 x 800, left") << QSize(839, 800) << "left"
                                     << "bottom" << 680.0 << one;
    QTest::newRow("840 x 560, left") << QSize(840, 560) << "left"
                                     << "left" << 82.0 << one;
    QTest::newRow("desktop, left") << QSize(1440, 900) << "left"
                                   << "left" << 92.0 << one;
    QTest::newRow("desktop, right") << QSize(1440, 900) << "right"
                                    << "right" << 92.0 << one;
    QTest::newRow("desktop, top") << QSize(1440, 900) << "top"
                                  << "top" << 760.0 << one;
    // On a desktop the bottom choice turns into the left rail, while split stays at the bottom, as
    // the next row shows.
    QTest::newRow("desktop, bottom") << QSize(1440, 900) << "bottom"
                                     << "left" << 92.0 << one;
    QTest::newRow("desktop, split") << QSize(1440, 900) << "split"
                                    << "split" << 920.0 << QList<int> { 2, 3 };
    // Wide but low: the top choice that holds at 1440 x 900 gives way to the bottom bar here.
    QTest::newRow("1300 x 600, top") << QSize(1300, 600) << "top"
                                     << "bottom" << 760.0 << one;
    // In a window 500 high the two choices cross over: bottom becomes the left rail in this row,
    // and left becomes the bottom bar in the next.
    QTest::newRow("1300 x 500, bottom") << QSize(1300, 500) << "bottom"
                                        << "left" << 92.0 << one;
    QTest::newRow("1300 x 500, left") << QSize(1300, 500) << "left"
                                      << "bottom" << 760.0 << one;
}

void ShellTest::placementPicksTheBar()
{
    QFETCH(QSize, size);
    QFETCH(QString, choice);
    QFETCH(QString, shown);
    QFETCH(double, panelWidth);
    QFETCH(QList<int>, groups);

    QmlWarningGuard guard;
    Shell app(size, choice);
    QTRY_VERIFY(app.ready());
    // The expected placement is awaited before any measuring, so the rectangles below belong to
    // the final bar.
    QTRY_COMPARE(app.shell()->property("placement").toString(), shown);
    QQuickItem *bar = app.bar();
    QQuickItem *stage = app.find(QStringLiteral("shellStage"));
    QQuickItem *panel = app.find(QStringLiteral("softNavBarPanel"));
    // Left and right share the vertical layout, where the item's width is the fixed measure;
    // elsewhere it is the height.
    const bool rail = shown == QLatin1String("left") || shown == QLatin1String("right");
    QCOMPARE(bar->property("vertical").toBool(), rail);
    QCOMPARE(bar->property("split").toBool(), shown == QLatin1String("split"));
    QCOMPARE(app.groupSizes(), groups);
    QCOMPARE(panel->width(), panelWidth);

    // The stage is the area where pages are drawn. A rail or top bar takes its space from the
    // stage, so their edges must meet with no gap or overlap.
    const QRectF barRect = sceneRect(bar);
    const QRectF stageRect = sceneRect(stage);
    const QRectF window(0, 0, size.width(), size.height());
    if (shown == QLatin1String("left")) {
        QCOMPARE(barRect.left(), 0.0);
        QCOMPARE(stageRect.left(), barRect.right());
        QCOMPARE(stageRect.right(), window.right());
    } else if (shown == QLatin1String("right")) {
        QCOMPARE(barRect.right(), window.right());
        QCOMPARE(stageRect.left(), 0.0);
        QCOMPARE(stageRect.right(), barRect.left());
    } else if (shown == QLatin1String("top")) {
        QCOMPARE(barRect.top(), 0.0);
        QCOMPARE(stageRect.top(), barRect.bottom());
        QCOMPARE(stageRect.bottom(), window.bottom());
    } else {
        // Bottom and split float over the full-size page and wallpaper.
        QCOMPARE(stageRect, window);
        QCOMPARE(barRect.bottom(), window.bottom());
    }
    // Every item is inside the window and the panel, 56 across the bar.
    const QRectF panelRect = sceneRect(panel);
    // Checked first, so that an item inside the panel is also inside the window.
    QVERIFY(window.contains(panelRect));
    for (const NavDestinationSpec &entry : app.state->appearance()->tabOrder()) {
        QQuickItem *item = app.navItem(entry.id);
        QVERIFY(panelRect.contains(sceneRect(item)));
        QCOMPARE(rail ? item->width() : item->height(), 56.0);
    }
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::chatsBadgeSumsUnread()
{
    QmlWarningGuard guard;
    Shell app(QSize(1440, 900), QStringLiteral("left"));
    QTRY_VERIFY(app.ready());
    QList<DemoChat> chats;
    for (qint64 unread : { 2, 0, 5 }) {
        DemoChat chat;
        chat.id = QStringLiteral("c") + QString::number(unread);
        chat.unreadCount = unread;
        chats.append(chat);
    }
    app.state->chats()->mutableChats().replaceAll(chats);
    app.state->notifications()->setUnreadNotifications(4);
    app.state->chats()->notifyListeners();

    QQuickItem *badge = app.find(QStringLiteral("navBadge_chats"));
    QVERIFY(badge);
    QTRY_VERIFY(badge->isVisible());
    QQuickItem *item = app.navItem(QStringLiteral("chats"));
    QCOMPARE(item->property("badgeCount").toInt(), 7);
    QCOMPARE(
        QAccessible::queryAccessibleInterface(badge)->text(QAccessible::Name), QStringLiteral("7"));
    // 8 below the item's top edge and 8 from its right edge in a rail.
    const QRectF itemRect = sceneRect(item);
    const QRectF badgeRect = sceneRect(badge);
    QCOMPARE(badgeRect.top(), itemRect.top() + 4 + 8);
    QCOMPARE(badgeRect.right(), itemRect.right() - 8);
    for (const QString &other : { QStringLiteral("books"), QStringLiteral("profile") })
        QVERIFY(!app.find(QStringLiteral("navBadge_") + other)->isVisible());

    chats[0].unreadCount = 150; // changed in place, as a realtime update does
    app.state->chats()->mutableChats().replaceAll(chats);
    app.state->chats()->notifyListeners();
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(badge)->text(QAccessible::Name),
        QStringLiteral("99+"));
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::keyboardSelectsDestinations()
{
    QmlWarningGuard guard;
    Shell app(QSize(900, 1100));
    QTRY_VERIFY(app.ready());
    app.view.requestActivate();
    // Without an active window there is no active focus item, and the Tab presses below would lead
    // nowhere.
    QVERIFY(QTest::qWaitForWindowActive(&app.view));

    auto focusedItem = [&] {
        QQuickItem *focused = app.view.activeFocusItem();
        return focused ? focused->objectName() : QString();
    };
    // Other controls may take focus before the bar, so Tab is pressed until an item of the bar has
    // it. Ten presses are the limit; after that the comparison fails with the name of whatever is
    // focused.
    for (int i = 0; i < 10 && !focusedItem().startsWith(QLatin1String("navItem_")); ++i)
        QTest::keyClick(&app.view, Qt::Key_Tab);
    // Focus enters at the first destination, not at the selected one, which is cloud at this
    // point.
    QCOMPARE(focusedItem(), QStringLiteral("navItem_books"));
    QTest::keyClick(&app.view, Qt::Key_Space);
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_books"));

    QTest::keyClick(&app.view, Qt::Key_Tab);
    QCOMPARE(focusedItem(), QStringLiteral("navItem_exchange"));
    // Space was used for the first item, so both activation keys are covered.
    QTest::keyClick(&app.view, Qt::Key_Return);
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_exchange"));
    QCOMPARE(app.state->selectedTab(), 1);
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::pageSwitchCrossFadesUnlessMotionIsOff()
{
    QmlWarningGuard guard;
    Shell app(QSize(420, 820));
    QTRY_VERIFY(app.ready());
    QSignalSpy busy(app.pages(), SIGNAL(busyChanged()));

    app.click(app.navItem(QStringLiteral("books")));
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_books"));
    QVERIFY(busy.count() >= 1); // a transition started
    QTRY_VERIFY(!app.pages()->property("busy").toBool());
    QCOMPARE(app.shownPages(), 1);

    app.state->appearance()->setMotionScale(0);
    QTRY_COMPARE(app.shell()->property("switchMs").toInt(), 0);
    busy.clear();
    app.click(app.navItem(QStringLiteral("chats")));
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_chats"));
    // Instantly: no transition, the new page fully shown, the old one gone.
    QCOMPARE(busy.count(), 0);
    auto *page = app.pages()->property("currentItem").value<QQuickItem *>();
    QCOMPARE(page->opacity(), 1.0);
    QCOMPARE(app.shownPages(), 1);
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::aRevisitedDestinationKeepsItsPage()
{
    QmlWarningGuard guard;
    Shell app(QSize(1280, 640));
    QTRY_VERIFY(app.ready());
    const QPointer<QQuickItem> files = app.currentPageItem();
    QCOMPARE(files->objectName(), QStringLiteral("page_cloud"));

    for (const char *id : { "chats", "profile" }) {
        app.click(app.navItem(QString::fromLatin1(id)));
        QTRY_COMPARE(app.currentPage(), QStringLiteral("page_") + QString::fromLatin1(id));
        QTRY_VERIFY(!app.pages()->property("busy").toBool());
        // Away from its destination the page lives on, hidden, so it is not drawn.
        QVERIFY(files);
        QVERIFY(!files->isVisible());
        QCOMPARE(app.shownPages(), 1);
    }
    const QPointer<QQuickItem> profile = app.currentPageItem();
    QQuickItem *list = app.find(QStringLiteral("profileList"));
    QVERIFY(list);
    QTRY_VERIFY(list->property("contentHeight").toReal() - list->height() >= 120);
    list->setProperty("contentY", 120);

    app.click(app.navItem(QStringLiteral("cloud")));
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_cloud"));
    QTRY_VERIFY(!app.pages()->property("busy").toBool());
    QCOMPARE(app.currentPageItem(), files.data());
    QVERIFY(files->isVisible());
    QCOMPARE(files->opacity(), 1.0);
    QCOMPARE(app.shownPages(), 1);

    // Back on the profile: the same page, scrolled where it was left.
    app.click(app.navItem(QStringLiteral("profile")));
    QTRY_COMPARE(app.currentPage(), QStringLiteral("page_profile"));
    QTRY_VERIFY(!app.pages()->property("busy").toBool());
    QVERIFY(profile);
    QCOMPARE(app.currentPageItem(), profile.data());
    QCOMPARE(list->property("contentY").toReal(), 120.0);
    QCOMPARE(guard.warnings(), QStringList());
}

// A page kept hidden must not keep the window drawing with its busy bar.
void ShellTest::aHiddenBusyBarDoesNotAnimate()
{
    QmlWarningGuard guard;
    Snippet snippet(QByteArray(R"(
import QtQuick
import Velunt.Core
import Velunt.Books
Item {
    required property VeluntState appState
    IndeterminateBar { objectName: "busyBar"; width: 300; height: 4; running: true; visible: false }
}
)"),
        QSize(400, 200));
    QQuickItem *bar = snippet.find(QStringLiteral("busyBar"));
    QVERIFY(bar);
    QQuickItem *sweep = bar->childItems().value(0);
    QVERIFY(sweep);
    const qreal hiddenAt = sweep->x();
    QTest::qWait(300);
    QCOMPARE(sweep->x(), hiddenAt);

    bar->setVisible(true);
    QTRY_VERIFY(sweep->x() != hiddenAt);
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::paletteChangeRecoloursTheFrame()
{
    QmlWarningGuard guard;
    Shell app(QSize(900, 1100));
    QTRY_VERIFY(app.ready());
    QObject *root = app.view.rootObject();
    // Confirms the starting palette, so the wait for the new colours cannot succeed without a
    // change.
    QCOMPARE(root->property("themeBackground").value<QColor>(), Palette::cloudDay().background);

    const Palette moon = Palette::moon();
    app.state->appearance()->setPalette(moon);
    // The theme glides there; the wallpaper's veil takes the new page colour.
    QTRY_COMPARE(root->property("themeBackground").value<QColor>(), moon.background);
    QTRY_COMPARE(root->property("themePrimary").value<QColor>(), moon.primary);
    // The theme has reached its final colours by now, so the veil can be compared without waiting.
    QQuickItem *veil = app.find(QStringLiteral("wallpaperVeil"));
    QCOMPARE(veil->property("color").value<QColor>(), moon.background);
    QCOMPARE(veil->opacity(), 0.10); // dark palettes veil the preset more
    // The badge fades to the new tertiary colour over 220 ms.
    QTRY_COMPARE(
        app.find(QStringLiteral("navBadge_chats"))->property("color").value<QColor>().rgb(),
        moon.tertiary.rgb());
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::cardGridFitsColumns_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("inset");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("tileWidth");
    QTest::newRow("700 wide: two of 344") << 700.0 << 0.0 << 2 << 344.0;
    QTest::newRow("400 wide: one of 400") << 400.0 << 0.0 << 1 << 400.0;
    QTest::newRow("1200 wide: capped at three") << 1200.0 << 0.0 << 3 << 392.0;
    QTest::newRow("phone page") << 400.0 << 16.0 << 1 << 368.0;
    QTest::newRow("tablet page") << 900.0 << 20.0 << 2 << 424.0;
    QTest::newRow("desktop page") << 1280.0 << 28.0 << 3 << 400.0;
}

// Cards in reading order, 12 apart both ways, inside the list insets, under
// the page's header; only those in and near the view are made.
void ShellTest::cardGridFitsColumns()
{
    QFETCH(double, width);
    QFETCH(double, inset);
    QFETCH(int, columns);
    QFETCH(double, tileWidth);

    QmlWarningGuard guard;
    Snippet grid(QStringLiteral(R"(
import QtQuick
import Velunt.Core
import Velunt.Controls
AdaptiveCardGrid {
    id: grid
    required property VeluntState appState
    minTileWidth: 340
    maxColumns: 3
    sideInset: %1
    property int made: 0
    model: 1000
    headerContent: Rectangle { objectName: "header"; height: 50 }
    delegate: Rectangle {
        required property int index
        objectName: "card" + index
        width: grid.tileWidth
        height: 60
        Component.onCompleted: grid.made += 1
    }
})")
                     .arg(inset)
                     .toUtf8(),
        QSize(int(width), 800));
    QVERIFY(grid.root());
    QTRY_COMPARE(grid.root()->width(), width);
    QCOMPARE(grid.root()->property("columns").toInt(), columns);
    QTRY_VERIFY(grid.find(QStringLiteral("card0")));
    const auto inView = [&](QQuickItem *item) { return item->mapToItem(grid.root(), QPointF()); };
    QQuickItem *header = grid.find(QStringLiteral("header"));
    QCOMPARE(inView(header), QPointF(inset, 8));
    QCOMPARE(header->width(), width - 2 * inset);
    for (int i = 0; i < 2 * columns; ++i) {
        QQuickItem *card = grid.find(QStringLiteral("card%1").arg(i));
        QVERIFY(card);
        QCOMPARE(card->width(), tileWidth);
        QCOMPARE(inView(card),
            QPointF(inset + (i % columns) * (tileWidth + 12), 8 + 50 + 12 + (i / columns) * 72));
    }
    const int made = grid.root()->property("made").toInt();
    QVERIFY2(made < 100, qPrintable(QStringLiteral("%1 cards made of 1000").arg(made)));

    // At the end the last card keeps 120 clear below it for a bottom bar.
    QQuickItem *view = grid.root();
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    QTRY_VERIFY(grid.find(QStringLiteral("card999")));
    // As far as a reader can scroll.
    view->setProperty("contentY",
        view->property("originY").toDouble() + view->property("contentHeight").toDouble()
            + view->property("bottomMargin").toDouble() - view->height());
    QQuickItem *last = grid.find(QStringLiteral("card999"));
    QTRY_COMPARE(inView(last).y() + last->height(), 800.0 - 120);
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::screenFrameKeepsItsHeaderInside_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("frameWidth");
    QTest::addColumn<double>("actionLimit");
    QTest::addColumn<int>("titleSize");
    // A phone gets the smaller title and the tighter limit for the action, 140 instead of 240.
    QTest::newRow("phone") << QSize(400, 820) << 400.0 << 140.0 << 24;
    QTest::newRow("tablet") << QSize(900, 1100) << 900.0 << 240.0 << 28;
    // The frame stops growing at 1280, which leaves 1440 - 1280 = 160 to be divided between the
    // two sides.
    QTest::newRow("desktop") << QSize(1440, 900) << 1280.0 << 240.0 << 28;
}

void ShellTest::screenFrameKeepsItsHeaderInside()
{
    QFETCH(QSize, size);
    QFETCH(double, frameWidth);
    QFETCH(double, actionLimit);
    QFETCH(int, titleSize);

    QmlWarningGuard guard;
    Snippet frame(QByteArray(R"(
import QtQuick
import Velunt.Controls
ScreenFrame {
    id: frame
    title: "A very long destination title that cannot fit on one line of a phone"
    icon: "cloud"
    action: SoftButton {
        objectName: "frameAction"
        colors: frame.appState.appearance.palette
        feedback: frame.appState.appearance
        label: "Upload several files to the cloud"
        icon: "upload"
    }
    Rectangle { objectName: "frameBody"; anchors.fill: parent; color: "transparent" }
})"),
        size);
    QVERIFY(frame.root());
    QTRY_COMPARE(frame.root()->width(), double(size.width()));
    auto *title = frame.find(QStringLiteral("screenTitle"));
    auto *action = frame.find(QStringLiteral("frameAction"));
    auto *body = frame.find(QStringLiteral("frameBody"));
    QVERIFY(title && action && body);

    const QRectF bodyRect = sceneRect(body);
    QCOMPARE(bodyRect.width(), frameWidth);
    QCOMPARE(bodyRect.center().x(), size.width() / 2.0); // centred
    const QRectF actionRect = sceneRect(action);
    QVERIFY(actionRect.width() <= actionLimit + 0.01);
    QVERIFY(actionRect.right() <= bodyRect.right() - 16 + 0.01);
    QVERIFY(sceneRect(title).right() <= actionRect.left());
    QVERIFY(title->property("truncated").toBool());
    QCOMPARE(title->property("font").value<QFont>().pixelSize(), titleSize);
    QVERIFY(actionRect.bottom() <= bodyRect.top()); // header above the body
    QCOMPARE(guard.warnings(), QStringList());
}

void ShellTest::aTapOnAModalDialogReachesNothingBeneathIt_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("onTop");
    const QString button
        = QStringLiteral("SoftButton { colors: root.colors; feedback: root.appState.appearance; "
                         "label: \"Under\"; width: 300; height: 200; onPressed: root.beneath++ }");
    const QString action
        = QStringLiteral("TextAction { tint: root.colors.primary; text: \"Under\"; width: 300; "
                         "height: 200; onClicked: root.beneath++ }");
    const QString dialogButton
        = QStringLiteral("SoftButton { anchors.fill: parent; colors: root.colors; feedback: "
                         "root.appState.appearance; label: \"On top\"; onPressed: root.onTop++ }");
    // An empty field (its input hidden until it has focus) takes the tap as focus.
    const QString dialogField = QStringLiteral(
        "ResetField { anchors.fill: parent; colors: root.colors; cornerRadius: 12; label: "
        "\"Email\"; input.onActiveFocusChanged: if (input.activeFocus) root.onTop++ }");
    QTest::newRow("button over a soft button") << button << dialogButton;
    QTest::newRow("button over a text action") << action << dialogButton;
    QTest::newRow("field over a soft button") << button << dialogField;
    QTest::newRow("field over a text action") << action << dialogField;
}

// A modal dialog over a control: the dialog's own button takes the tap, the
// control under the same spot hears nothing of it (and a tap in the dim area
// around the dialog reaches nothing beneath either).
void ShellTest::aTapOnAModalDialogReachesNothingBeneathIt()
{
    QFETCH(QString, control);
    QFETCH(QString, onTop);
    QmlWarningGuard guard;
    Snippet scene(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
Item {
    id: root
    required property VeluntState appState
    readonly property var colors: appState.appearance.palette
    property int beneath: 0
    property int onTop: 0
    %1
    Popup {
        objectName: "dialog"
        modal: true
        visible: true
        x: 0; y: 0; width: 300; height: 80
        padding: 0
        closePolicy: Popup.NoAutoClose
        %2
    }
}
)")
                      .arg(control, onTop)
                      .toUtf8(),
        { 400, 400 });
    QVERIFY(scene.root());
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QTest::qWait(100); // the dialog has opened

    // Near the top edge: over the field's label, outside its text input.
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(150, 12));
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(150, 150));

    QTRY_COMPARE(scene.root()->property("onTop").toInt(), 1);
    QTest::qWait(50);
    QCOMPARE(scene.root()->property("beneath").toInt(), 0);
}

void ShellTest::commonViewsFollowTheState()
{
    QmlWarningGuard guard;
    Snippet views(QByteArray(R"(
import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance
Item {
    id: root
    required property VeluntState appState
    property int presses: 0
    function showMessage(text) { snack.show(text) }
    readonly property AppearanceStore appearance: appState.appearance
    Column {
        SoftSheet {
            colors: root.appearance.palette
            cornerRadius: root.appearance.cornerRadius
            width: 320
            SoftPanel {
                colors: root.appearance.palette
                cornerRadius: root.appearance.cornerRadius
                width: parent.width
                BadgePill { text: "Live"; color: root.appearance.palette.tertiary }
            }
        }
        SoftButton {
            objectName: "button"
            colors: root.appearance.palette
            feedback: root.appearance
            label: "Save"
            icon: "save"
            onPressed: root.presses++
        }
        ChatWallpaperPolicyPill {
            colors: root.appearance.palette
            scope: root.appearance.chatWallpaperScope
            keepPersonal: root.appearance.keepPersonalChatWallpaper
            width: 320
        }
    }
    VeluntSnackBar {
        id: snack
        objectName: "snack"
        colors: root.appearance.palette
        cornerRadius: root.appearance.cornerRadius
    }
})"),
        QSize(420, 820));
    QVERIFY(views.root());
    QTRY_COMPARE(views.root()->width(), 420.0);

    // A press plays the tap feedback first, then runs the action; so does Space.
    PressProbe probe(*views.haptics);
    QVERIFY(connect(views.root(), SIGNAL(pressesChanged()), &probe, SLOT(pressed())));
    QQuickItem *button = views.find(QStringLiteral("button"));
    QVERIFY(button);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(&views.view, Qt::LeftButton, {}, centre.toPoint());
    QTRY_COMPARE(probe.feedbackAtPress, QList<qsizetype> { 1 });
    QCOMPARE(views.haptics->played, QList<HapticFeedback> { HapticFeedback::LightImpact });
    button->forceActiveFocus();
    QTest::keyClick(&views.view, Qt::Key_Space);
    QTRY_COMPARE(probe.feedbackAtPress, (QList<qsizetype> { 1, 2 }));

    // The caption follows the chat wallpaper scope.
    QQuickItem *caption = views.find(QStringLiteral("chatWallpaperPolicy"));
    QCOMPARE(caption->property("text").toString(), QStringLiteral("Wallpaper applies only to you"));
    views.state->appearance()->setChatWallpaperScope(QStringLiteral("all"));
    views.state->appearance()->setKeepPersonalChatWallpaper(false);
    QTRY_COMPARE(
        caption->property("text").toString(), QStringLiteral("Wallpaper shared for everyone"));

    auto *snack = views.root()->findChild<QObject *>(QStringLiteral("snack"));
    QVERIFY(snack);
    QMetaObject::invokeMethod(
        views.root(), "showMessage", Q_ARG(QVariant, QStringLiteral("Saved")));
    QTRY_VERIFY(snack->property("opened").toBool());
    QCOMPARE(snack->property("text").toString(), QStringLiteral("Saved"));
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
