#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The fill of a message bubble: a rounded box with a diagonal gradient (top
// left to bottom right) and a hairline border. It is a mesh with a colour at
// every vertex, like the shadows: no image is painted or uploaded as bubbles
// come into view, and the bubbles of a window join one draw call. Qt Quick's
// software renderer draws no meshes; there it is painted once per size or
// colour change.
class MessageBubbleBackground : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor MEMBER m_startColor WRITE setStartColor NOTIFY looksChanged)
    Q_PROPERTY(QColor endColor MEMBER m_endColor WRITE setEndColor NOTIFY looksChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor WRITE setBorderColor NOTIFY looksChanged)
    Q_PROPERTY(double radius MEMBER m_radius WRITE setRadius NOTIFY looksChanged)

public:
    explicit MessageBubbleBackground(QQuickItem *parent = nullptr);

    void setStartColor(const QColor &color);
    void setEndColor(const QColor &color);
    void setBorderColor(const QColor &color);
    void setRadius(double radius);

    // The fill's colour at a point of the box, not premultiplied.
    QColor fillAt(QPointF point) const;

Q_SIGNALS:
    void looksChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changeLooks();
    void paint(QPainter *painter) const;
    QSGNode *paintedNode(QSGNode *oldNode);
    QSGNode *meshNode(QSGNode *oldNode);

    QColor m_startColor;
    QColor m_endColor;
    QColor m_borderColor;
    double m_radius = 0;
};
