#pragma once

#include "services/rtc_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The newest picture of a video renderer, scaled to cover the item (cut at
// the long sides) and drawn with bilinear filtering. A new picture is
// uploaded in the frame after it arrives; without one the item draws nothing.
class RtcVideoView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RtcVideoRenderer *renderer READ renderer WRITE setRenderer NOTIFY rendererChanged)

public:
    explicit RtcVideoView(QQuickItem *parent = nullptr);

    RtcVideoRenderer *renderer() const { return m_renderer; }
    void setRenderer(RtcVideoRenderer *renderer);

    // The part of a picture of pictureSize that covers an area of areaSize.
    static QRectF coverSource(QSizeF pictureSize, QSizeF areaSize);

Q_SIGNALS:
    void rendererChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    QPointer<RtcVideoRenderer> m_renderer;
    QMetaObject::Connection m_frameConnection;
    bool m_pictureChanged = false;
};
