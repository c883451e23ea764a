#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The soft glow under a card or a bubble, drawn around and beyond the item's
// box: full strength inside, fading out over glowRadius (spread keeps more of
// it at full strength). It is a plain mesh with a colour at every vertex, so
// every shadow of a window joins one draw call and no shader runs per shadow.
class SoftShadow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double glowRadius MEMBER m_glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(double spread MEMBER m_spread WRITE setSpread NOTIFY spreadChanged)
    Q_PROPERTY(
        double cornerRadius MEMBER m_cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // A rounded box, in the item's coordinates, whose opaque-enough fill hides
    // the shadow under it: that part is not drawn at all.
    Q_PROPERTY(QRectF coveredRect MEMBER m_coveredRect WRITE setCoveredRect NOTIFY coveredChanged)
    Q_PROPERTY(
        double coveredRadius MEMBER m_coveredRadius WRITE setCoveredRadius NOTIFY coveredChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    void setColor(const QColor &color);
    void setGlowRadius(double radius);
    void setSpread(double spread);
    void setCornerRadius(double radius);
    void setCoveredRect(const QRectF &rect);
    void setCoveredRadius(double radius);

    // Strength (0 to 1) at a point, in the item's coordinates.
    double strengthAt(QPointF point) const;

Q_SIGNALS:
    void colorChanged();
    void glowRadiusChanged();
    void spreadChanged();
    void cornerRadiusChanged();
    void coveredChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Shape
    {
        QRectF outer; // the whole extent that is drawn
        double rampWidth; // how far in from the outer edge the fade reaches
        double innerSpread; // the share of the fade kept at full strength
    };

    Shape shape() const;
    static double strength(const Shape &s, QPointF point);
    bool covered(QPointF point) const;

    QColor m_color = Qt::white;
    double m_glowRadius = 0;
    double m_spread = 0;
    double m_cornerRadius = 0;
    QRectF m_coveredRect;
    double m_coveredRadius = 0;
};
