#pragma once

#include "services/rtc_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The newest picture of a video renderer, scaled to cover the item (cut at
// the long sides), drawn with bilinear filtering and cut to the item's
// rounded corners. A new picture is uploaded in the frame after it arrives;
// without one the item draws nothing.
class RtcVideoView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RtcVideoRenderer *renderer READ renderer WRITE setRenderer NOTIFY rendererChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RtcVideoView(QQuickItem *parent = nullptr);

    RtcVideoRenderer *renderer() const { return m_renderer; }
    void setRenderer(RtcVideoRenderer *renderer);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The part of a picture of pictureSize that covers an area of areaSize.
    static QRectF coverSource(QSizeF pictureSize, QSizeF areaSize);

Q_SIGNALS:
    void rendererChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    QSGNode *updateSquareNode(QSGNode *oldNode, const QImage &picture);
    QSGNode *updateRoundedNode(QSGNode *oldNode, const QImage &picture);

    QPointer<RtcVideoRenderer> m_renderer;
    QMetaObject::Connection m_frameConnection;
    bool m_pictureChanged = false;
    qreal m_radius = 0;
};
