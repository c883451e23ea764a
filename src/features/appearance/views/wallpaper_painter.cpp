#include "wallpaper_painter.h"

#include "backdrop_cutout.h"
#include "core/views/repainting_property.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Draws a closed ribbon: the top edge left to right in two curves, down the right side by c, then
// back along the bottom. The value c sets both the thickness and the height of the waves.
QPainterPath bandPath(double w, double y, double c)
{
    QPainterPath path(QPointF(0, y));
    path.cubicTo(0.22 * w, y - c, 0.42 * w, y + c, 0.64 * w, y);
    path.cubicTo(0.82 * w, y - 0.78 * c, w, y + 0.36 * c, w, y);
    path.lineTo(w, y + c);
    // Ends 1.12 * c below the start, so the ribbon is slightly thicker on the left; closeSubpath()
    // adds the left side.
    path.cubicTo(0.78 * w, y + 1.5 * c, 0.46 * w, y + 0.62 * c, 0, y + 1.12 * c);
    path.closeSubpath();
    return path;
}

// The offsets are fixed in logical pixels so the lines keep their shape at any size.
QPainterPath linePath(double w, double y)
{
    // Starts 20 pixels left of the item and ends 20 past its right edge, which keeps the line ends
    // out of view.
    QPainterPath path(QPointF(-20, y));
    path.quadTo(0.34 * w, y + 34, 0.64 * w, y - 18);
    path.quadTo(0.86 * w, y - 52, w + 20, y + 8);
    return path;
}

// The uploaded picture and the parts of it shown: the whole of it, or the
// pieces around a chat room. The picture itself is not kept.
class WallpaperNode : public QSGNode
{
public:
    void show(QQuickWindow *window, const QList<QRectF> &parts, double pixelRatio)
    {
        while (childCount() > parts.size())
            delete lastChild();
        QSGNode *child = firstChild();
        for (const QRectF &part : parts) {
            auto *piece = static_cast<QSGImageNode *>(child);
            const bool added = !piece;
            if (added) {
                piece = window->createImageNode();
                piece->setFiltering(QSGTexture::Linear);
            }
            piece->setTexture(texture.get());
            piece->setRect(part);
            piece->setSourceRect(QRectF(part.topLeft() * pixelRatio, part.size() * pixelRatio));
            // Added only once complete: a renderer looks at a node as it arrives.
            if (added)
                appendChildNode(piece);
            child = piece->nextSibling();
        }
    }

    // The pieces go before the texture they show.
    ~WallpaperNode() override
    {
        while (QSGNode *child = firstChild())
            delete child;
    }

    std::unique_ptr<QSGTexture> texture;
};

// Only the app's first wallpaper waits for the first frame; any other paints
// in the frame it first shows in.
std::atomic<bool> firstPictureTaken { false };

void paintGradient(QPainter *painter, const QList<QColor> &colors, QSizeF size)
{
    if (colors.isEmpty())
        return;
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    const double last = double(std::max<qsizetype>(colors.size() - 1, 1));
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(double(i) / last, colors.at(i));
    painter->fillRect(QRectF(QPointF(), size), gradient);
}

void paintBandsAndLines(QPainter *painter, const WallpaperLook &look, QSizeF size)
{
    if (look.colors.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QList<QPainterPath> bands = VeluntWallpaperPainter::bandPaths(size, look.compact);
    for (int i = 0; i < bands.size(); ++i)
        painter->fillPath(
            bands.at(i), VeluntWallpaperPainter::bandColor(look.colors, i, look.dark));

    QPen pen(VeluntWallpaperPainter::lineColor(look.colors, look.dark),
        VeluntWallpaperPainter::lineWidth(look.compact));
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (const QPainterPath &line : VeluntWallpaperPainter::linePaths(size))
        painter->drawPath(line);
}

// Painted in the format the renderer uploads as it is.
QImage pictureOf(const WallpaperLook &look, QSize pixels, double pixelRatio)
{
    QImage picture(pixels, QImage::Format_RGBA8888_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    if (!look.isOpaque())
        picture.fill(Qt::transparent);
    QPainter painter(&picture);
    look.paint(&painter, QSizeF(pixels) / pixelRatio);
    return picture;
}

} // namespace

bool WallpaperLook::isOpaque() const
{
    return !gradient.isEmpty() && cornerRadius <= 0
        && std::all_of(gradient.cbegin(), gradient.cend(),
            [](const QColor &color) { return color.alpha() == 255; });
}

void WallpaperLook::paint(QPainter *painter, QSizeF size) const
{
    paintGradient(painter, gradient, size);
    if (bandsShown)
        paintBandsAndLines(painter, *this, size);
    if (veilOpacity > 0 && veilColor.isValid())
        painter->fillRect(QRectF(QPointF(), size), withOpacity(veilColor, veilOpacity));
    if (cornerRadius > 0) {
        // Clears what lies outside the rounded rectangle, with smooth edges.
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(), size));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(QPointF(), size), cornerRadius, cornerRadius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(outside.subtracted(inside), Qt::black);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

VeluntWallpaperPainter::VeluntWallpaperPainter(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

// A value the picture shows: it is painted again at the next frame.
template <typename Value>
void VeluntWallpaperPainter::setPictureProperty(
    Value &member, const Value &value, void (VeluntWallpaperPainter::*changed)())
{
    if (setRepaintingProperty(this, member, value, changed))
        m_pictureStale = true;
}

void VeluntWallpaperPainter::setColors(const QList<QColor> &colors)
{
    setPictureProperty(m_look.colors, colors, &VeluntWallpaperPainter::colorsChanged);
}

void VeluntWallpaperPainter::setCompact(bool compact)
{
    setPictureProperty(m_look.compact, compact, &VeluntWallpaperPainter::compactChanged);
}

void VeluntWallpaperPainter::setDark(bool dark)
{
    setPictureProperty(m_look.dark, dark, &VeluntWallpaperPainter::darkChanged);
}

void VeluntWallpaperPainter::setGradient(const QList<QColor> &gradient)
{
    setPictureProperty(m_look.gradient, gradient, &VeluntWallpaperPainter::gradientChanged);
}

void VeluntWallpaperPainter::setBandsShown(bool shown)
{
    setPictureProperty(m_look.bandsShown, shown, &VeluntWallpaperPainter::bandsShownChanged);
}

void VeluntWallpaperPainter::setVeilColor(const QColor &color)
{
    setPictureProperty(m_look.veilColor, color, &VeluntWallpaperPainter::veilColorChanged);
}

void VeluntWallpaperPainter::setVeilOpacity(double opacity)
{
    setPictureProperty(m_look.veilOpacity, opacity, &VeluntWallpaperPainter::veilOpacityChanged);
}

void VeluntWallpaperPainter::setCornerRadius(double radius)
{
    setPictureProperty(m_look.cornerRadius, radius, &VeluntWallpaperPainter::cornerRadiusChanged);
}

// Only which parts are shown changes: the hole follows before the next frame.
void VeluntWallpaperPainter::setCutOut(bool cutOut)
{
    setRepaintingProperty(this, m_cutOut, cutOut, &VeluntWallpaperPainter::cutOutChanged);
}

void VeluntWallpaperPainter::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    disconnect(m_frameConnection);
    if (value.window) {
        m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this,
            &VeluntWallpaperPainter::followCutouts);
    }
}

// Looked at before every frame, so the hole follows the room as it moves.
void VeluntWallpaperPainter::followCutouts()
{
    const QRectF hole = m_cutOut ? BackdropCutout::holeIn(this) : QRectF();
    if (hole != m_hole) {
        m_hole = hole;
        update();
    }
}

QImage VeluntWallpaperPainter::paintPicture(QSize pixels, double pixelRatio)
{
    ++m_paintCount;
    return pictureOf(m_look, pixels, pixelRatio);
}

// An opaque picture is drawn without blending.
QSGTexture *VeluntWallpaperPainter::textureOf(QQuickWindow *window, const QImage &picture) const
{
    return window->createTextureFromImage(picture,
        m_look.isOpaque() ? QQuickWindow::TextureIsOpaque : QQuickWindow::CreateTextureOptions());
}

// Once the window's first frame is out, paints the current look on a worker
// thread and hands the picture to the item, if it still exists, on its own
// thread.
void VeluntWallpaperPainter::paintAfterFirstFrame(
    QQuickWindow *window, QSize pixels, double pixelRatio)
{
    ++m_paintCount;
    auto job = [item = QPointer(this), look = m_look, pixels, pixelRatio] {
        const QImage picture = pictureOf(look, pixels, pixelRatio);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [item, look, picture] {
                if (item)
                    item->takeEarlyPicture(picture, look);
            },
            Qt::QueuedConnection);
    };
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection, job] {
            QObject::disconnect(*connection);
            QThreadPool::globalInstance()->start(job);
        },
        Qt::DirectConnection);
}

void VeluntWallpaperPainter::takeEarlyPicture(const QImage &picture, const WallpaperLook &look)
{
    m_earlyPicture = picture;
    m_earlyLook = look;
    update();
}

// Runs while the window's thread waits, as any item's drawing does; the
// picture is painted only when something in it or its size in pixels changed.
QSGNode *VeluntWallpaperPainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<WallpaperNode *>(oldNode);
    QQuickWindow *shownIn = window();
    if (!shownIn || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new WallpaperNode;
    const double pixelRatio = shownIn->effectiveDevicePixelRatio();
    const QSize pixels = (size() * pixelRatio).toSize();
    // The pieces still show the old picture until show() hands them the new
    // one; freeing it before would leave them pointing at nothing.
    std::unique_ptr<QSGTexture> previous;
    if (m_pictureStale || !node->texture || node->texture->textureSize() != pixels) {
        const bool earlyFits
            = !m_earlyPicture.isNull() && m_earlyLook == m_look && m_earlyPicture.size() == pixels;
        if (earlyFits) {
            previous = std::exchange(
                node->texture, std::unique_ptr<QSGTexture>(textureOf(shownIn, m_earlyPicture)));
        } else if (!firstPictureTaken.exchange(true)) {
            // The window's clear colour shows here in the first frame; any
            // later frame that needs the picture paints it without waiting.
            paintAfterFirstFrame(shownIn, pixels, pixelRatio);
            node->show(shownIn, {}, pixelRatio);
            return node;
        } else {
            previous = std::exchange(node->texture,
                std::unique_ptr<QSGTexture>(textureOf(shownIn, paintPicture(pixels, pixelRatio))));
        }
        m_pictureStale = false;
    }
    m_earlyPicture = QImage();
    node->show(shownIn, BackdropCutout::partsAround(boundingRect(), m_hole), pixelRatio);
    return node;
}

QList<QPainterPath> VeluntWallpaperPainter::bandPaths(QSizeF size, bool compact)
{
    const double w = size.width();
    const double h = size.height();
    const int count = compact ? 4 : 6;
    // A compact item 100 high gets c = 18 and baselines at 16, 34, 52 and 70.
    const double c = (compact ? 0.18 : 0.15) * h;
    QList<QPainterPath> paths;
    for (int i = 0; i < count; ++i)
        paths.append(bandPath(w, (0.16 + 0.18 * i) * h, c));
    return paths;
}

QList<QPainterPath> VeluntWallpaperPainter::linePaths(QSizeF size)
{
    QList<QPainterPath> paths;
    // At a height of 100 the lines start at 8, 30, 52, 74 and 96.
    for (int j = 0; j < 5; ++j)
        paths.append(linePath(size.width(), (0.08 + 0.22 * j) * size.height()));
    return paths;
}

QColor VeluntWallpaperPainter::bandColor(const QList<QColor> &colors, int index, bool dark)
{
    // Without this test the modulo below would divide by zero. With four colours, band 5 takes
    // colour 1.
    if (colors.isEmpty())
        return {};
    return withOpacity(colors.at(index % colors.size()), dark ? 0.22 : 0.30);
}

QColor VeluntWallpaperPainter::lineColor(const QList<QColor> &colors, bool dark)
{
    if (colors.isEmpty())
        return {};
    return withOpacity(colors.last(), dark ? 0.20 : 0.28);
}

void VeluntWallpaperPainter::paint(QPainter *painter)
{
    ++m_paintCount;
    m_look.paint(painter, size());
}
