#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The splash's centrepiece in one small texture: the logo in a soft circle
// over a glow of the primary colour, and a still progress bar below. The
// first frame of the window shows it, so it asks the renderer for a single
// kind of drawing instead of one per shape, gradient and image.
class SplashBadge : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor primary READ primary WRITE setPrimary NOTIFY primaryChanged)
    Q_PROPERTY(QColor surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // How far the glow reaches above the circle: the item starts there.
    Q_PROPERTY(double glowOverhang READ glowOverhang CONSTANT)

public:
    explicit SplashBadge(QQuickItem *parent = nullptr);

    QColor primary() const { return m_primary; }
    void setPrimary(const QColor &color);
    QColor surface() const { return m_surface; }
    void setSurface(const QColor &color);

    static double glowOverhang();
    // The badge's circle and the progress track, in the item's coordinates.
    static QRectF badgeRect();
    static QRectF trackRect();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void primaryChanged();
    void surfaceChanged();

private:
    QColor m_primary;
    QColor m_surface;
};
