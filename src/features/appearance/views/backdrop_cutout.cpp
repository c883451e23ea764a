/*
 * Works out which part of a window's backdrop is hidden and splits the rest into rectangles worth
 * drawing. Each cutout keeps itself in one process-wide list from construction to destruction.
 * holeIn picks the largest covered area among the cutouts of the backdrop's window, and
 * partsAround cuts the backdrop around it. The list has no lock, so cutouts must be created,
 * destroyed and searched on one thread.
 */
#include "backdrop_cutout.h"

#include <QQuickWindow>

namespace {

QList<BackdropCutout *> &allCutouts()
{
    static QList<BackdropCutout *> cutouts;
    return cutouts;
}

} // namespace

BackdropCutout::BackdropCutout(QQuickItem *parent)
    : QQuickItem(parent)
{
    allCutouts().append(this);
}

BackdropCutout::~BackdropCutout()
{
    allCutouts().removeOne(this);
}

QList<BackdropCutout *> BackdropCutout::inWindow(const QQuickWindow *window)
{
    QList<BackdropCutout *> shown;
    for (BackdropCutout *cutout : allCutouts()) {
        // Items outside a window have a null window too, so a null argument would otherwise match
        // them.
        if (window && cutout->window() == window)
            shown.append(cutout);
    }
    return shown;
}

QRectF BackdropCutout::coveredRectIn(const QQuickItem *item) const
{
    if (!isVisible() || !item)
        return {};
    // A height of 100 and a radius of 20 leave rows 20 to 80; a radius over 50 is held at 50 and
    // leaves nothing.
    const double inset = std::min(m_cornerRadius, height() / 2);
    QRectF covered = mapRectToItem(item, boundingRect().adjusted(0, inset, 0, -inset));
    // Anything faded or clipped on the way up would let the backdrop show.
    for (const QQuickItem *ancestor = this; ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->opacity() < 1)
            return {};
        if (ancestor->clip() && ancestor != this)
            covered &= ancestor->mapRectToItem(item, ancestor->clipRect());
    }
    return covered.isValid() ? covered : QRectF();
}

QRectF BackdropCutout::holeIn(const QQuickItem *backdrop)
{
    QRectF hole;
    for (const BackdropCutout *cutout : inWindow(backdrop->window())) {
        // Clipped before comparing, so area beyond the backdrop does not count towards the
        // largest.
        const QRectF covered = cutout->coveredRectIn(backdrop) & backdrop->boundingRect();
        if (covered.width() * covered.height() > hole.width() * hole.height())
            hole = covered;
    }
    return hole;
}

QList<QRectF> BackdropCutout::partsAround(const QRectF &area, const QRectF &hole)
{
    if (hole.isEmpty())
        return { area };
    // The side pieces are only as tall as the hole, so no two parts overlap. A 100 by 100 area
    // with a 50 by 40 hole at (20, 30) gives two bands of 100 by 30, then pieces of 20 by 40 and
    // 30 by 40.
    const QList<QRectF> parts {
        QRectF(area.left(), area.top(), area.width(), hole.top() - area.top()),
        QRectF(area.left(), hole.bottom(), area.width(), area.bottom() - hole.bottom()),
        QRectF(area.left(), hole.top(), hole.left() - area.left(), hole.height()),
        QRectF(hole.right(), hole.top(), area.right() - hole.right(), hole.height()),
    };
    QList<QRectF> shown;
    for (const QRectF &part : parts) {
        // A hole touching an edge leaves a part of zero size there, which is dropped.
        if (part.width() > 0 && part.height() > 0)
            shown.append(part);
    }
    return shown;
}
