// Breakpoints, resolved navigation placement and the responsive grid.
#include "app/velunt_adaptive.h"

#include <QtTest>

// Each slot with a _data twin runs once per row that the twin adds, and its column names must
// match the names fetched in the slot. Most rows sit on or next to a threshold, so moving a limit
// by one makes a named row fail.
class AdaptiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breakpoints_data();
    void breakpoints();
    void placement_data();
    void placement();
    void grid_data();
    void grid();
    void listPaddingLeavesRoomForABottomBar();
};

void AdaptiveTest::breakpoints_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("kind"); // phone / tablet / desktop, joined when several hold
    QTest::addColumn<bool>("compact");
    QTest::addColumn<double>("gutter");
    QTest::addColumn<double>("contentMaxWidth");
    QTest::addColumn<double>("navRailWidth");

    // This row and the next fix both sides of the desktop limit: at 1180 the gutter is 28 and the
    // rail 92, one unit less gives the tablet values 20 and 82.
    QTest::newRow("desktop at 1180") << QSizeF(1180, 800) << "desktop" << false << 28.0 << 1280.0 << 92.0;
    QTest::newRow("tablet at 1179") << QSizeF(1179, 800) << "tablet" << false << 20.0 << 1040.0 << 82.0;
    // A phone has no fixed cap on its content, so the expected maximum is the window's own width,
    // 719 here and 900 in the next row.
    QTest::newRow("phone by width") << QSizeF(719, 900) << "phone" << true << 16.0 << 719.0 << 82.0;
    // The width alone would make this a tablet; the height of 599 makes it a phone.
    QTest::newRow("phone by short side") << QSizeF(900, 599) << "phone" << true << 16.0 << 900.0 << 82.0;
    // Compact is wider than phone: a height of 610 is enough for a tablet but still counts as
    // compact.
    QTest::newRow("tablet but low") << QSizeF(900, 610) << "tablet" << true << 20.0 << 1040.0 << 82.0;
    // Phone and desktop can hold together. The gutter then follows the phone (16), while content
    // width and rail follow the desktop (1280 and 92).
    QTest::newRow("wide and low: phone and desktop") << QSizeF(1300, 500) << "phone+desktop" << true << 16.0 << 1280.0 << 92.0;
}

void AdaptiveTest::breakpoints()
{
    QFETCH(QSizeF, size);
    QFETCH(QString, kind);
    QFETCH(bool, compact);
    QFETCH(double, gutter);
    QFETCH(double, contentMaxWidth);
    QFETCH(double, navRailWidth);

    // The kinds are gathered in the fixed order phone, tablet, desktop, so a row that expects
    // several must join them in that order.
    const VeluntAdaptive adaptive(size);
    QStringList kinds;
    if (adaptive.phone())
        kinds << QStringLiteral("phone");
    if (adaptive.tablet())
        kinds << QStringLiteral("tablet");
    if (adaptive.desktop())
        kinds << QStringLiteral("desktop");
    QCOMPARE(kinds.join(QLatin1Char('+')), kind);
    QCOMPARE(adaptive.compact(), compact);
    QCOMPARE(adaptive.gutter(), gutter);
    QCOMPARE(adaptive.contentMaxWidth(), contentMaxWidth);
    QCOMPARE(adaptive.navRailWidth(), navRailWidth);
}

void AdaptiveTest::placement_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("resolved");

    // A side rail needs a width of 840 and a height of 560. This row and the two after it miss the
    // width by one, meet both limits exactly, and miss the height by one.
    QTest::newRow("839x800 left: no rail") << QSizeF(839, 800) << "left" << "bottom";
    QTest::newRow("840x560 left: rail") << QSizeF(840, 560) << "left" << "left";
    QTest::newRow("840x559 right: no rail") << QSizeF(840, 559) << "right" << "bottom";
    // Top needs more height than a rail does: 600 is refused and 620 accepted.
    QTest::newRow("1300x600 top: too low") << QSizeF(1300, 600) << "top" << "bottom";
    QTest::newRow("1300x620 top") << QSizeF(1300, 620) << "top" << "top";
    QTest::newRow("1300x600 bottom on desktop") << QSizeF(1300, 600) << "bottom" << "left";
    // On a desktop the bottom choice becomes the left rail even at a height of 500, where an
    // explicit left choice, in the next row, falls back to the bottom.
    QTest::newRow("1300x500 bottom: rail anyway") << QSizeF(1300, 500) << "bottom" << "left";
    QTest::newRow("1300x500 left: bottom") << QSizeF(1300, 500) << "left" << "bottom";
    // Split is passed through unchanged, whatever the size.
    QTest::newRow("split on a phone") << QSizeF(400, 800) << "split" << "split";
    QTest::newRow("split on a desktop") << QSizeF(1600, 1000) << "split" << "split";
    QTest::newRow("bottom on a tablet") << QSizeF(1000, 800) << "bottom" << "bottom";
}

void AdaptiveTest::placement()
{
    QFETCH(QSizeF, size);
    QFETCH(QString, choice);
    QFETCH(QString, resolved);
    QCOMPARE(VeluntAdaptive(size).resolvePlacement(choice), resolved);
}

void AdaptiveTest::grid_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("minTile");
    QTest::addColumn<int>("maxColumns");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("tileWidth");

    // Two columns share one gap of 12: (700 - 12) / 2 = 344.
    QTest::newRow("700 wide, 340 tiles") << 700.0 << 340.0 << 3 << 2 << 344.0;
    QTest::newRow("400 wide") << 400.0 << 340.0 << 3 << 1 << 400.0;
    // 1.35 x 340 = 459, and a width exactly on that limit still gets one column.
    QTest::newRow("exactly 1.35 tiles") << 459.0 << 340.0 << 3 << 1 << 459.0;
    // Three columns have two gaps of 12, hence the 24.
    QTest::newRow("capped at max columns") << 2000.0 << 340.0 << 3 << 3 << (2000.0 - 24) / 3;
    QTest::newRow("two of at most two") << 1400.0 << 340.0 << 2 << 2 << 694.0;
}

void AdaptiveTest::grid()
{
    QFETCH(double, available);
    QFETCH(double, minTile);
    QFETCH(int, maxColumns);
    QFETCH(int, columns);
    QFETCH(double, tileWidth);
    QCOMPARE(VeluntAdaptive::gridColumns(available, minTile, maxColumns), columns);
    // The width is worked out from the expected column count, not from the result above, so this
    // line tests gridTileWidth on its own.
    QCOMPARE(VeluntAdaptive::gridTileWidth(available, columns), tileWidth);
}

void AdaptiveTest::listPaddingLeavesRoomForABottomBar()
{
    // The margins are left, top, right and bottom: the phone gutter of 16 at the sides and 120
    // below.
    QCOMPARE(VeluntAdaptive(QSizeF(400, 800)).listPadding(), QMarginsF(16, 8, 16, 120));
    VeluntAdaptive adaptive;
    QSignalSpy changes(&adaptive, &VeluntAdaptive::sizeChanged);
    adaptive.setWidth(1500);
    adaptive.setHeight(900);
    // Setting the same height again must stay silent, so three calls give two signals.
    adaptive.setHeight(900);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(adaptive.listPadding(), QMarginsF(28, 8, 28, 120));
}

QTEST_GUILESS_MAIN(AdaptiveTest)
#include "tst_adaptive.moc"
