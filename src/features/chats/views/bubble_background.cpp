/*
 * Paints a rounded gradient box from three colours and a radius. Each setter stores a changed
 * value and goes through changeLooks, which notifies bindings and schedules a repaint; paint later
 * reads the stored values at the item's current size.
 */
#include "bubble_background.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

MessageBubbleBackground::MessageBubbleBackground(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MessageBubbleBackground::setStartColor(const QColor &color)
{
    // An equal value stops here, so it causes neither a signal nor a repaint.
    if (m_startColor == color)
        return;
    m_startColor = color;
    changeLooks();
}

void MessageBubbleBackground::setEndColor(const QColor &color)
{
    if (m_endColor == color)
        return;
    m_endColor = color;
    changeLooks();
}

void MessageBubbleBackground::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    changeLooks();
}

void MessageBubbleBackground::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    changeLooks();
}

void MessageBubbleBackground::changeLooks()
{
    Q_EMIT looksChanged();
    update();
}

void MessageBubbleBackground::paint(QPainter *painter)
{
    // The 1-wide border is drawn on the half-pixel line inside the box.
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Caps the corner at half the shorter side: a radius of 20 in a 101 by 31 item has a 100 by 30
    // box and becomes 15.
    const double radius = std::min({ m_radius, box.width() / 2, box.height() / 2 });
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, m_startColor);
    fill.setColorAt(1, m_endColor);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(fill);
    painter->setPen(QPen(m_borderColor, 1));
    painter->drawRoundedRect(box, radius, radius);
}
