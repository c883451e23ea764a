// The drawing helpers that keep a scrolling chat cheap: the window's backdrop
// leaves out only what a fully shown cutout covers, shadows fade like a glow
// and leave out what their fill hides, bubbles fill their rounded box with
// their gradient and border, and blurred text stays within its padding.
#include "app/views/backdrop_with_cutouts.h"
#include "app/views/qml_modules.h"
#include "app/views/splash_badge.h"
#include "core/views/blurred_text.h"
#include "core/views/soft_shadow.h"
#include "features/appearance/views/backdrop_cutout.h"
#include "features/appearance/views/wallpaper_painter.h"
#include "features/chats/views/bubble_background.h"
#include "support/qml_scene.h"
#include "support/test_support.h"

#include <QPainter>
#include <QtTest>

namespace {

// A backdrop over the whole window and a room inside a clipping frame. The
// backdrop is the layer's mask or the wallpaper that leaves the room out itself.
const char *const backdropScene = R"(
import QtQuick
import Velunt.Core
import Velunt.Appearance
import Velunt
Item {
    required property VeluntState appState
    %1 { objectName: "backdrop"; anchors.fill: parent; %2 }
    Item {
        objectName: "frame"
        x: 0; y: 0; width: 400; height: 500
        clip: true
        Item {
            objectName: "room"
            x: 50; y: 100; width: 300; height: 300
            BackdropCutout { objectName: "cutout"; anchors.fill: parent; cornerRadius: 20 }
        }
    }
}
)";

// The scene with a plain blue wallpaper that leaves the room out.
QByteArray blueWallpaperAroundTheRoom()
{
    return QString::fromLatin1(backdropScene)
        .arg(QStringLiteral("VeluntWallpaperPainter"),
            QStringLiteral("cutOut: true; gradient: [\"#2040c0\", \"#2040c0\"]"))
        .toUtf8();
}

QRectF holeAfterAFrame(QmlScene &scene)
{
    scene.find("room")->update();
    QTest::qWait(50);
    QQuickItem *backdrop = scene.find("backdrop");
    if (auto *mask = qobject_cast<BackdropWithCutouts *>(backdrop))
        return mask->hole();
    return qobject_cast<VeluntWallpaperPainter *>(backdrop)->hole();
}

} // namespace

class CheapEffectsTest : public QObject
{
    Q_OBJECT

private slots:
    void backdropLeavesOutOnlyAFullyShownCutout_data()
    {
        QTest::addColumn<QString>("backdrop");
        QTest::addColumn<QString>("settings");
        QTest::newRow("mask of a layer") << QStringLiteral("BackdropWithCutouts") << QString();
        QTest::newRow("wallpaper")
            << QStringLiteral("VeluntWallpaperPainter") << QStringLiteral("cutOut: true");
    }

    void backdropLeavesOutOnlyAFullyShownCutout()
    {
        QFETCH(QString, backdrop);
        QFETCH(QString, settings);
        QmlScene scene(
            QString::fromLatin1(backdropScene).arg(backdrop, settings).toUtf8(), {}, { 400, 800 });
        QVERIFY(scene.root);
        QQuickItem *room = scene.find("room");
        QQuickItem *frame = scene.find("frame");
        // The rows of the rounded corners keep the backdrop.
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF(50, 120, 300, 260));

        room->setY(300); // partly clipped away by the frame
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF(50, 320, 300, 180));

        room->setY(100);
        frame->setOpacity(0.5); // fading: the backdrop must show through
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF());
        frame->setOpacity(1);
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF(50, 120, 300, 260));

        room->setVisible(false);
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF());
        room->setVisible(true);
        delete scene.find("cutout");
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF());
    }

    // Drawn with the renderer the tests use: the wallpaper shows around the
    // room and nothing of it inside.
    void wallpaperIsNotDrawnUnderTheRoom()
    {
        QmlScene scene(blueWallpaperAroundTheRoom(), {}, { 400, 800 });
        QVERIFY(scene.root);
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF(50, 120, 300, 260));
        scene.find("room")->update();
        const QImage shown = scene.view.grabWindow();
        QCOMPARE(shown.pixelColor(20, 20), QColor(0x20, 0x40, 0xc0));
        QCOMPARE(shown.pixelColor(200, 200), QColor(Qt::white)); // the window behind
        QCOMPARE(shown.pixelColor(200, 700), QColor(0x20, 0x40, 0xc0));
    }

    // A resize paints a new picture while the pieces around the room still
    // show the old one: they must be handed the new one before the old goes.
    void aResizedWallpaperShowsItsNewPictureAroundTheRoom()
    {
        QmlScene scene(blueWallpaperAroundTheRoom(), {}, { 400, 800 });
        QVERIFY(scene.root);
        QTRY_COMPARE(holeAfterAFrame(scene), QRectF(50, 120, 300, 260));
        for (const QSize size : { QSize(420, 760), QSize(380, 820), QSize(400, 700) }) {
            scene.view.resize(size);
            scene.root->setSize(size);
            QTRY_COMPARE(scene.view.grabWindow().pixelColor(20, size.height() - 20),
                QColor(0x20, 0x40, 0xc0));
        }
    }

    // The splash's centrepiece, painted as one picture: the logo inside the
    // circle, the glow around it, the bar filled to 62 % of its track.
    void splashBadgePaintsItsParts()
    {
        SplashBadge badge;
        badge.setSize({ badge.implicitWidth(), badge.implicitHeight() });
        badge.setPrimary(QColor(0x66, 0x77, 0xff));
        badge.setSurface(Qt::white);
        QImage image(badge.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            badge.paint(&painter);
        }
        const QRectF circle = SplashBadge::badgeRect();
        const QRectF track = SplashBadge::trackRect();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Between the logo's margin and the circle's edge: the surface at 0.82
        // over the glow.
        const QColor rim = image.pixelColor(int(circle.center().x()), int(circle.top()) + 8);
        QVERIFY(rim.alpha() >= 208 && rim.alpha() < 240);
        // Below the circle the glow of the primary colour shows, fading.
        const QColor glow = image.pixelColor(int(circle.center().x()), int(circle.bottom()) + 6);
        QVERIFY(glow.alpha() > 0 && glow.alpha() < 82);
        QVERIFY(glow.blue() > glow.red());
        // The logo is drawn in the middle: not the plain surface.
        QVERIFY(image.pixelColor(circle.center().toPoint()) != rim);
        const int barY = int(track.center().y());
        QCOMPARE(image.pixelColor(int(track.left() + 0.3 * track.width()), barY),
            QColor(0x66, 0x77, 0xff));
        QVERIFY(qAbs(image.pixelColor(int(track.left() + 0.8 * track.width()), barY).alpha() - 107)
            <= 2);
    }

    void shadowFadesOutwardsLikeAGlow()
    {
        SoftShadow shadow;
        shadow.setSize({ 200, 60 });
        shadow.setGlowRadius(10);
        shadow.setSpread(0.05);
        shadow.setCornerRadius(34);
        // Full inside the box, gone at the outer edge, falling in between.
        QCOMPARE(shadow.strengthAt({ 100, 30 }), 1.0);
        QCOMPARE(shadow.strengthAt({ -44, 30 }), 0.0);
        QCOMPARE(shadow.strengthAt({ -60, 30 }), 0.0);
        double previous = 1;
        for (const double x : { 0.0, -10.0, -20.0, -30.0, -40.0 }) {
            const double strength = shadow.strengthAt({ x, 30 });
            QVERIFY2(strength < previous, qPrintable(QString::number(x)));
            previous = strength;
        }
        // Round corners: a corner point is weaker than an edge point as far out.
        QVERIFY(shadow.strengthAt({ -10, -10 }) < shadow.strengthAt({ -10, 30 }));
    }

    // Drawn with the renderer the tests use, over a white window: the
    // diagonal gradient inside, the border on the box's edge, the corners
    // rounded away.
    void bubbleFillsItsRoundedBox()
    {
        QmlScene scene(R"(
import QtQuick
import Velunt.Chats
Item {
    required property var appState
    MessageBubbleBackground {
        objectName: "bubble"
        x: 20; y: 20; width: 200; height: 80
        radius: 24
        startColor: "#ff0000"; endColor: "#0000ff"; borderColor: "#00ff00"
    }
}
)",
            {}, { 400, 200 });
        QVERIFY(scene.root);
        auto *bubble = qobject_cast<MessageBubbleBackground *>(scene.find("bubble"));
        QVERIFY(bubble);
        QTRY_VERIFY(scene.view.grabWindow().pixelColor(120, 60) != QColor(Qt::white));
        const QImage shown = scene.view.grabWindow();
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
                && qAbs(a.blue() - b.blue()) <= 8;
        };
        for (const QPointF at : { QPointF(100, 40), QPointF(40, 30), QPointF(190, 70) }) {
            const QColor expected = bubble->fillAt(at);
            const QColor seen = shown.pixelColor(int(at.x()) + 20, int(at.y()) + 20);
            QVERIFY2(near(seen, expected),
                qPrintable(seen.name() + QStringLiteral(" for ") + expected.name()));
        }
        QVERIFY(bubble->fillAt({ 10, 10 }).red() > bubble->fillAt({ 190, 70 }).red());
        QVERIFY(near(shown.pixelColor(120, 20), QColor(0x00, 0xff, 0x00))); // the top border
        QCOMPARE(shown.pixelColor(22, 22), QColor(Qt::white)); // a corner rounded away
        QCOMPARE(shown.pixelColor(120, 102), QColor(Qt::white)); // below the box
    }

    void blurredTextSpreadsWithinItsPadding()
    {
        BlurredText text;
        QFont font;
        font.setPixelSize(20);
        text.setFont(font);
        text.setText(QStringLiteral("spoiler"));
        text.setDeviation(4);
        QCOMPARE(text.padding(), 12);
        text.setSize({ 120 + 24, 30 + 24 });
        const QImage coverage = text.blurredCoverage();
        QCOMPARE(coverage.size(), QSize(144, 54));
        // Soft coverage where the text was, fading to nothing at the border.
        int strongest = 0;
        for (int y = 0; y < coverage.height(); ++y) {
            const uchar *line = coverage.constScanLine(y);
            strongest = std::max(strongest, int(*std::max_element(line, line + coverage.width())));
        }
        QVERIFY(strongest > 40);
        QVERIFY(strongest < 255); // blurred: no glyph stays fully solid
        const uchar *top = coverage.constScanLine(0);
        const uchar *bottom = coverage.constScanLine(coverage.height() - 1);
        QVERIFY(std::all_of(top, top + coverage.width(), [](uchar a) { return a == 0; }));
        QVERIFY(std::all_of(bottom, bottom + coverage.width(), [](uchar a) { return a == 0; }));
    }
};

QTEST_MAIN(CheapEffectsTest)
#include "tst_cheap_effects.moc"
