#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Marks an area whose own opaque background covers the window's backdrop, so
// the backdrop need not draw there: a software renderer spends most of a frame
// filling large textures, and the backdrop under a chat room is never seen.
// The rows of the rounded corners still get the backdrop.
class BackdropCutout : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius MEMBER m_cornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit BackdropCutout(QQuickItem *parent = nullptr);
    ~BackdropCutout() override;

    // The cutouts shown in a window.
    static QList<BackdropCutout *> inWindow(const QQuickWindow *window);

    // The hidden area in `item`'s coordinates; empty while the cutout is not
    // fully shown (hidden, see-through, or clipped away).
    QRectF coveredRectIn(const QQuickItem *item) const;

    // The largest area of `backdrop` that a cutout of its window hides. One
    // hole is enough: a window shows one chat room at a time.
    static QRectF holeIn(const QQuickItem *backdrop);
    // The parts of `area` outside `hole`: the bands above and below it, and
    // the pieces left and right of it.
    static QList<QRectF> partsAround(const QRectF &area, const QRectF &hole);

Q_SIGNALS:
    void cornerRadiusChanged();

private:
    double m_cornerRadius = 0;
};
