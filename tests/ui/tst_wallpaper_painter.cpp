// The wallpaper: the painter's bands and lines at their exact places, colours
// whose alpha is replaced, repaints only on real changes; and the wallpaper view
// choosing between the user's image and the preset, with its veil.
#include "app/velunt_state.h"
#include "features/appearance/views/wallpaper_painter.h"
#include "features/appearance/views/wallpaper_rules.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"
#include "app/views/qml_modules.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QList<QColor> cloudBloom = { QColor(0xFF, 0xFF, 0xFF), QColor(0xEF, 0xF6, 0xFF),
    QColor(0xE9, 0xDC, 0xFF), QColor(0xDF, 0xFB, 0xFF) };

QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> result;
    for (int i = 0; i < path.elementCount(); ++i)
        result.append(path.elementAt(i));
    return result;
}

// Compares points to 1e-9, since the fractions of the size are not exact in binary.
bool samePoints(const QList<QPointF> &actual, const QList<QPointF> &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i].x() - expected[i].x()) > 1e-9
            || std::abs(actual[i].y() - expected[i].y()) > 1e-9)
            return false;
    }
    return true;
}

// A wallpaper view over a fresh state; the state's server is never needed.
struct WallpaperScene : QmlScene
{
    using QmlScene::QmlScene;

    bool imageShown() const { return find("wallpaperImage")->isVisible(); }
    // The painter always draws the gradient; the preset's bands only without an image.
    bool presetShown() const { return find("wallpaperPainter")->property("bandsShown").toBool(); }
    double veil() const { return find("wallpaperVeil")->opacity(); }
};

const QByteArray appWallpaper = R"(
import QtQuick
import Velunt.Core
import Velunt.Appearance
VeluntWallpaper {
    required property VeluntState appState
    appearance: appState.appearance
}
)";

// The chat room's arguments: its own preset and image, and its own veil.
const QByteArray chatWallpaper = R"(
import QtQuick
import Velunt.Core
import Velunt.Appearance
VeluntWallpaper {
    required property VeluntState appState
    appearance: appState.appearance
    preset: appState.appearance.chatWallpaperPreset
    imagePath: appState.appearance.customChatWallpaperPath
    overlayOpacity: appState.appearance.palette.dark ? 0.34 : 0.24
}
)";

QString writeImage(const QTemporaryDir &dir)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("wall.png"));
    return image.save(path) ? path : QString();
}

} // namespace

class WallpaperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First: it needs a process in which no window has shown a frame yet.
    void firstPictureArrivesAfterTheFirstFrame();
    void bandsSitWhereTheyShould();
    void linesSitWhereTheyShould();
    void opacityReplacesAlpha();
    void paintFillsBandsWithTheirColours();
    void paintsGradientBelowAndVeilAbove();
    void roundedCornersAreClearedSmoothly();
    void repaintsOnlyOnRealChanges();
    void veilStrengths_data();
    void veilStrengths();
    void policyPillTexts();
    void deletedImageFallsBackToThePreset();
    void chatRoomShowsTheAppImageWithoutItsOwn();
};

void WallpaperTest::firstPictureArrivesAfterTheFirstFrame()
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(200, 300);
    VeluntWallpaperPainter first(window.contentItem());
    first.setSize(QSizeF(200, 150));
    first.setGradient({ Qt::blue, Qt::blue, Qt::blue, Qt::blue });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Painted once, on a worker thread, and shown without anything else asking.
    QTRY_COMPARE(window.grabWindow().pixelColor(100, 75), QColor(Qt::blue));
    QCOMPARE(first.paintCount(), 1);

    // After the first frame a new wallpaper is in the very next frame.
    VeluntWallpaperPainter later(window.contentItem());
    later.setY(150);
    later.setSize(QSizeF(200, 150));
    later.setGradient({ Qt::red, Qt::red, Qt::red, Qt::red });
    QCOMPARE(window.grabWindow().pixelColor(100, 225), QColor(Qt::red));
    QCOMPARE(later.paintCount(), 1);
}

void WallpaperTest::bandsSitWhereTheyShould()
{
    const QSizeF area(400, 800);
    const QList<QPainterPath> bands = VeluntWallpaperPainter::bandPaths(area, false);
    QCOMPARE(bands.size(), 6);
    // y = 128, c = 120 on 400 x 800.
    const QList<QPointF> first
        = { { 0, 128 }, { 88, 8 }, { 168, 248 }, { 256, 128 }, { 328, 34.4 }, { 400, 171.2 },
              { 400, 128 }, { 400, 248 }, { 312, 308 }, { 184, 202.4 }, { 0, 262.4 }, { 0, 128 } };
    QVERIFY2(samePoints(points(bands[0]), first), "first band");
    // The last band starts below the bottom edge.
    QCOMPARE(bands[5].elementAt(0).y, 848.0);

    const QList<QPainterPath> compact = VeluntWallpaperPainter::bandPaths(area, true);
    QCOMPARE(compact.size(), 4);
    // Compact bands are deeper: c = 144, so the right edge drops to 272 and
    // the closing curve ends at 128 + 1.12 c.
    QCOMPARE(compact[0].elementAt(0).y, 128.0);
    QCOMPARE(compact[0].elementAt(7).y, 272.0);
    QVERIFY(qFuzzyCompare(compact[0].elementAt(10).y, 289.28));
    QVERIFY(qFuzzyCompare(compact[3].elementAt(0).y, 560.0));
}

void WallpaperTest::linesSitWhereTheyShould()
{
    const QList<QPainterPath> lines = VeluntWallpaperPainter::linePaths(QSizeF(400, 800));
    QCOMPARE(lines.size(), 5);
    // Offsets are pixels: the line overhangs both sides by 20 and ends 8 lower.
    const QPainterPath &first = lines[0];
    QCOMPARE(QPointF(first.elementAt(0)), QPointF(-20, 64));
    QCOMPARE(QPointF(first.elementAt(3)), QPointF(256, 46));
    QCOMPARE(QPointF(first.elementAt(first.elementCount() - 1)), QPointF(420, 72));
    QVERIFY(qFuzzyCompare(lines[4].elementAt(0).y, 768.0));
    QCOMPARE(VeluntWallpaperPainter::lineWidth(false), 2.2);
    QCOMPARE(VeluntWallpaperPainter::lineWidth(true), 1.4);
}

void WallpaperTest::opacityReplacesAlpha()
{
    QList<QColor> colors = cloudBloom;
    colors[0].setAlpha(0x80); // a half-transparent colour still gets 0.30, not 0.15
    QVERIFY(qAbs(VeluntWallpaperPainter::bandColor(colors, 0, false).alphaF() - 0.30) < 0.005);
    QVERIFY(qAbs(VeluntWallpaperPainter::bandColor(colors, 0, true).alphaF() - 0.22) < 0.005);
    // Six bands over four colours: the fifth and sixth reuse the first two.
    QCOMPARE(VeluntWallpaperPainter::bandColor(colors, 4, false).rgb(), colors[0].rgb());
    QCOMPARE(VeluntWallpaperPainter::bandColor(colors, 5, false).rgb(), colors[1].rgb());
    const QColor line = VeluntWallpaperPainter::lineColor(colors, false);
    QCOMPARE(line.rgb(), colors[3].rgb());
    QVERIFY(qAbs(line.alphaF() - 0.28) < 0.005);
    QVERIFY(qAbs(VeluntWallpaperPainter::lineColor(colors, true).alphaF() - 0.20) < 0.005);
}

void WallpaperTest::paintFillsBandsWithTheirColours()
{
    VeluntWallpaperPainter painter;
    painter.setSize(QSizeF(400, 800));
    painter.setColors({ QColor(0x32, 0x5D, 0xFF, 0x40), Qt::red, Qt::green, Qt::blue });
    QImage image(400, 800, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter canvas(&image);
        painter.paint(&canvas);
    }
    // Inside the first band near the left edge; no line passes here.
    const QColor inside = image.pixelColor(2, 180);
    QCOMPARE(inside.rgb(), QColor(0x32, 0x5D, 0xFF).rgb());
    QVERIFY(qAbs(inside.alpha() - 77) <= 1); // 0.30, whatever alpha the colour had
    QCOMPARE(image.pixelColor(2, 110).alpha(), 0); // above it, nothing

    painter.setDark(true);
    image.fill(Qt::transparent);
    {
        QPainter canvas(&image);
        painter.paint(&canvas);
    }
    QVERIFY(qAbs(image.pixelColor(2, 180).alpha() - 56) <= 1); // 0.22 on a dark palette
}

QImage paintedImage(VeluntWallpaperPainter &painter)
{
    QImage image(painter.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    painter.paint(&canvas);
    return image;
}

void WallpaperTest::paintsGradientBelowAndVeilAbove()
{
    VeluntWallpaperPainter painter;
    painter.setSize(QSizeF(400, 800));
    painter.setColors({ Qt::red, Qt::red, Qt::red, Qt::red });
    painter.setGradient({ Qt::blue, Qt::blue, Qt::green, Qt::green });
    QVERIFY(painter.isOpaque()); // nothing below shows through
    painter.setBandsShown(false); // as under an image
    QImage image = paintedImage(painter);
    QCOMPARE(image.pixelColor(2, 180), QColor(Qt::blue)); // from the top-left corner
    QCOMPARE(image.pixelColor(398, 798), QColor(Qt::green)); // to the bottom-right one

    painter.setBandsShown(true);
    image = paintedImage(painter);
    const QColor band = image.pixelColor(2, 180);
    QVERIFY(qAbs(band.red() - 77) <= 2 && qAbs(band.blue() - 178) <= 2); // red at 0.30 on blue

    // The veil goes over everything painted.
    painter.setVeilColor(Qt::white);
    painter.setVeilOpacity(0.5);
    image = paintedImage(painter);
    const QColor veiled = image.pixelColor(2, 180);
    QVERIFY(qAbs(veiled.red() - 166) <= 2 && qAbs(veiled.blue() - 217) <= 2);
    QCOMPARE(veiled.alpha(), 255);

    painter.setGradient({ Qt::transparent, Qt::blue });
    QVERIFY(!painter.isOpaque());
}

void WallpaperTest::roundedCornersAreClearedSmoothly()
{
    VeluntWallpaperPainter painter;
    painter.setSize(QSizeF(200, 200));
    painter.setGradient({ Qt::blue, Qt::blue });
    painter.setCornerRadius(20);
    QVERIFY(!painter.isOpaque()); // the corners show what lies below
    const QImage image = paintedImage(painter);
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    QCOMPARE(image.pixelColor(198, 198).alpha(), 0);
    QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(0, 100), QColor(Qt::blue)); // straight edges stay whole
    // On the arc the edge is soft, not cut at a pixel's border.
    bool softEdge = false;
    for (int x = 0; x < 20 && !softEdge; ++x) {
        const int alpha = image.pixelColor(x, 6).alpha();
        softEdge = alpha > 0 && alpha < 255;
    }
    QVERIFY(softEdge);
}

void WallpaperTest::repaintsOnlyOnRealChanges()
{
    QQuickWindow window;
    window.resize(200, 300);
    VeluntWallpaperPainter painter(window.contentItem());
    painter.setSize(QSizeF(200, 300));
    painter.setColors(cloudBloom);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grabWindow();
    const int painted = painter.paintCount();
    QVERIFY(painted >= 1);

    QSignalSpy colorsChanged(&painter, &VeluntWallpaperPainter::colorsChanged);
    QList<QColor> sameValues;
    for (const QColor &color : cloudBloom)
        sameValues.append(QColor(color.name()));
    painter.setColors(sameValues); // a new list of the same preset
    painter.setCompact(false);
    painter.setDark(false);
    window.grabWindow();
    QCOMPARE(painter.paintCount(), painted);
    QCOMPARE(colorsChanged.count(), 0);

    QList<QColor> changed = cloudBloom;
    changed[2] = QColor(0x21, 0xC4, 0xA8);
    painter.setColors(changed);
    window.grabWindow();
    QCOMPARE(painter.paintCount(), painted + 1);
    painter.setCompact(true);
    window.grabWindow();
    QCOMPARE(painter.paintCount(), painted + 2);
    painter.setDark(true);
    window.grabWindow();
    QCOMPARE(painter.paintCount(), painted + 3);
}

void WallpaperTest::veilStrengths_data()
{
    QTest::addColumn<bool>("imageUsed");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("veil");
    QTest::newRow("preset, light") << false << false << 0.04;
    QTest::newRow("preset, dark") << false << true << 0.10;
    QTest::newRow("image, light") << true << false << 0.18;
    QTest::newRow("image, dark") << true << true << 0.18;
}

void WallpaperTest::veilStrengths()
{
    QFETCH(bool, imageUsed);
    QFETCH(bool, dark);
    QFETCH(double, veil);
    QCOMPARE(VeluntWallpaperRules::defaultVeilOpacity(imageUsed, dark), veil);
}

void WallpaperTest::policyPillTexts()
{
    QCOMPARE(VeluntWallpaperRules::policyPillText(QStringLiteral("me"), false),
        QStringLiteral("Wallpaper applies only to you"));
    QCOMPARE(VeluntWallpaperRules::policyPillText(QStringLiteral("all"), true),
        QStringLiteral("Wallpaper shared; personal wallpapers stay priority"));
    QCOMPARE(VeluntWallpaperRules::policyPillText(QStringLiteral("all"), false),
        QStringLiteral("Wallpaper shared for everyone"));
}

void WallpaperTest::deletedImageFallsBackToThePreset()
{
    QmlWarningGuard guard;
    QTemporaryDir dir;
    const QString path = writeImage(dir);
    QVERIFY(!path.isEmpty());
    WallpaperScene scene(appWallpaper);
    QVERIFY(scene.root);
    QVERIFY(scene.presetShown());
    QCOMPARE(scene.veil(), 0.04);

    scene.dialogs->nextPath = path;
    runTask(scene.state->appearance()->pickCustomWallpaper());
    QTRY_VERIFY(scene.imageShown());
    QVERIFY(!scene.presetShown());
    QCOMPARE(scene.veil(), 0.18);

    // The file goes away; the next state change shows the preset again, quietly.
    QVERIFY(QFile::remove(path));
    scene.state->appearance()->setPalette(Palette::moon());
    QTRY_VERIFY(scene.presetShown());
    QVERIFY(!scene.imageShown());
    QCOMPARE(scene.veil(), 0.10);
    QCOMPARE(guard.warnings(), QStringList());
}

void WallpaperTest::chatRoomShowsTheAppImageWithoutItsOwn()
{
    QmlWarningGuard guard;
    QTemporaryDir dir;
    const QString path = writeImage(dir);
    WallpaperScene scene(chatWallpaper);
    QVERIFY(scene.root);
    QCOMPARE(scene.veil(), 0.24);
    auto *painter = qobject_cast<VeluntWallpaperPainter *>(scene.find("wallpaperPainter"));
    QVERIFY(painter);
    QCOMPARE(painter->colors(), scene.state->appearance()->chatWallpaperPreset().colors);

    scene.dialogs->nextPath = path; // the app's image, no chat image
    runTask(scene.state->appearance()->pickCustomWallpaper());
    QTRY_VERIFY(scene.imageShown());
    QCOMPARE(scene.veil(), 0.24); // the caller's veil wins over the default
    QCOMPARE(guard.warnings(), QStringList());
}

QTEST_MAIN(WallpaperTest)
#include "tst_wallpaper_painter.moc"
