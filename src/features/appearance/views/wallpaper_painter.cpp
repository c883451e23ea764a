#include "wallpaper_painter.h"

#include "backdrop_cutout.h"
#include "repainting_property.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <memory>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QPainterPath bandPath(double w, double y, double c)
{
    QPainterPath path(QPointF(0, y));
    path.cubicTo(0.22 * w, y - c, 0.42 * w, y + c, 0.64 * w, y);
    path.cubicTo(0.82 * w, y - 0.78 * c, w, y + 0.36 * c, w, y);
    path.lineTo(w, y + c);
    path.cubicTo(0.78 * w, y + 1.5 * c, 0.46 * w, y + 0.62 * c, 0, y + 1.12 * c);
    path.closeSubpath();
    return path;
}

// The offsets are fixed in logical pixels so the lines keep their shape at any size.
QPainterPath linePath(double w, double y)
{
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

} // namespace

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
    setPictureProperty(m_colors, colors, &VeluntWallpaperPainter::colorsChanged);
}

void VeluntWallpaperPainter::setCompact(bool compact)
{
    setPictureProperty(m_compact, compact, &VeluntWallpaperPainter::compactChanged);
}

void VeluntWallpaperPainter::setDark(bool dark)
{
    setPictureProperty(m_dark, dark, &VeluntWallpaperPainter::darkChanged);
}

void VeluntWallpaperPainter::setGradient(const QList<QColor> &gradient)
{
    setPictureProperty(m_gradient, gradient, &VeluntWallpaperPainter::gradientChanged);
}

void VeluntWallpaperPainter::setBandsShown(bool shown)
{
    setPictureProperty(m_bandsShown, shown, &VeluntWallpaperPainter::bandsShownChanged);
}

void VeluntWallpaperPainter::setVeilColor(const QColor &color)
{
    setPictureProperty(m_veilColor, color, &VeluntWallpaperPainter::veilColorChanged);
}

void VeluntWallpaperPainter::setVeilOpacity(double opacity)
{
    setPictureProperty(m_veilOpacity, opacity, &VeluntWallpaperPainter::veilOpacityChanged);
}

void VeluntWallpaperPainter::setCornerRadius(double radius)
{
    setPictureProperty(m_cornerRadius, radius, &VeluntWallpaperPainter::cornerRadiusChanged);
}

// Only which parts are shown changes: the hole follows before the next frame.
void VeluntWallpaperPainter::setCutOut(bool cutOut)
{
    setRepaintingProperty(this, m_cutOut, cutOut, &VeluntWallpaperPainter::cutOutChanged);
}

bool VeluntWallpaperPainter::isOpaque() const
{
    return !m_gradient.isEmpty() && m_cornerRadius <= 0
        && std::all_of(m_gradient.cbegin(), m_gradient.cend(),
            [](const QColor &color) { return color.alpha() == 255; });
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

// Painted in the format the renderer uploads as it is; an opaque picture is
// drawn without blending.
QSGTexture *VeluntWallpaperPainter::paintTexture(QQuickWindow *window, QSize pixels)
{
    const bool opaque = isOpaque();
    QImage picture(pixels, QImage::Format_RGBA8888_Premultiplied);
    const double pixelRatio = window->effectiveDevicePixelRatio();
    picture.setDevicePixelRatio(pixelRatio);
    if (!opaque)
        picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter);
    painter.end();
    return window->createTextureFromImage(
        picture, opaque ? QQuickWindow::TextureIsOpaque : QQuickWindow::CreateTextureOptions());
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
    if (m_pictureStale || !node->texture || node->texture->textureSize() != pixels) {
        node->texture.reset(paintTexture(shownIn, pixels));
        m_pictureStale = false;
    }
    node->show(shownIn, BackdropCutout::partsAround(boundingRect(), m_hole), pixelRatio);
    return node;
}

QList<QPainterPath> VeluntWallpaperPainter::bandPaths(QSizeF size, bool compact)
{
    const double w = size.width();
    const double h = size.height();
    const int count = compact ? 4 : 6;
    const double c = (compact ? 0.18 : 0.15) * h;
    QList<QPainterPath> paths;
    for (int i = 0; i < count; ++i)
        paths.append(bandPath(w, (0.16 + 0.18 * i) * h, c));
    return paths;
}

QList<QPainterPath> VeluntWallpaperPainter::linePaths(QSizeF size)
{
    QList<QPainterPath> paths;
    for (int j = 0; j < 5; ++j)
        paths.append(linePath(size.width(), (0.08 + 0.22 * j) * size.height()));
    return paths;
}

QColor VeluntWallpaperPainter::bandColor(const QList<QColor> &colors, int index, bool dark)
{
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
    paintGradient(painter);
    if (m_bandsShown)
        paintBandsAndLines(painter);
    if (m_veilOpacity > 0 && m_veilColor.isValid())
        painter->fillRect(QRectF(QPointF(), size()), withOpacity(m_veilColor, m_veilOpacity));
    if (m_cornerRadius > 0) {
        // Clears what lies outside the rounded rectangle, with smooth edges.
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(), size()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(QPointF(), size()), m_cornerRadius, m_cornerRadius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(outside.subtracted(inside), Qt::black);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void VeluntWallpaperPainter::paintGradient(QPainter *painter) const
{
    if (m_gradient.isEmpty())
        return;
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    const double last = double(std::max<qsizetype>(m_gradient.size() - 1, 1));
    for (qsizetype i = 0; i < m_gradient.size(); ++i)
        gradient.setColorAt(double(i) / last, m_gradient.at(i));
    painter->fillRect(QRectF(QPointF(), size()), gradient);
}

void VeluntWallpaperPainter::paintBandsAndLines(QPainter *painter) const
{
    if (m_colors.isEmpty())
        return;
    const QSizeF area = size();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QList<QPainterPath> bands = bandPaths(area, m_compact);
    for (int i = 0; i < bands.size(); ++i)
        painter->fillPath(bands.at(i), bandColor(m_colors, i, m_dark));

    QPen pen(lineColor(m_colors, m_dark), lineWidth(m_compact));
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (const QPainterPath &line : linePaths(area))
        painter->drawPath(line);
}
