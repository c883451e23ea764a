#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The fill of a message bubble: a rounded box with a diagonal gradient (top
// left to bottom right) and a hairline border, painted once per size or colour
// change so a scrolling list only moves textures.
class MessageBubbleBackground : public QQuickPaintedItem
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
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void looksChanged();

private:
    void changeLooks();

    QColor m_startColor;
    QColor m_endColor;
    QColor m_borderColor;
    double m_radius = 0;
};
