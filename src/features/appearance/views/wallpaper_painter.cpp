#include "wallpaper_painter.h"

#include "repainting_property.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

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

} // namespace

VeluntWallpaperPainter::VeluntWallpaperPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void VeluntWallpaperPainter::setColors(const QList<QColor> &colors)
{
    setRepaintingProperty(this, m_colors, colors, &VeluntWallpaperPainter::colorsChanged);
}

void VeluntWallpaperPainter::setCompact(bool compact)
{
    setRepaintingProperty(this, m_compact, compact, &VeluntWallpaperPainter::compactChanged);
}

void VeluntWallpaperPainter::setDark(bool dark)
{
    setRepaintingProperty(this, m_dark, dark, &VeluntWallpaperPainter::darkChanged);
}

void VeluntWallpaperPainter::setGradient(const QList<QColor> &gradient)
{
    setRepaintingProperty(this, m_gradient, gradient, &VeluntWallpaperPainter::gradientChanged);
    // Opaque corners to corners: the texture need not be cleared or blended.
    setOpaquePainting(!m_gradient.isEmpty()
        && std::all_of(m_gradient.cbegin(), m_gradient.cend(),
            [](const QColor &color) { return color.alpha() == 255; }));
}

void VeluntWallpaperPainter::setBandsShown(bool shown)
{
    setRepaintingProperty(this, m_bandsShown, shown, &VeluntWallpaperPainter::bandsShownChanged);
}

void VeluntWallpaperPainter::setVeilColor(const QColor &color)
{
    setRepaintingProperty(this, m_veilColor, color, &VeluntWallpaperPainter::veilColorChanged);
}

void VeluntWallpaperPainter::setVeilOpacity(double opacity)
{
    setRepaintingProperty(
        this, m_veilOpacity, opacity, &VeluntWallpaperPainter::veilOpacityChanged);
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
