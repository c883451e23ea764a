#include "rtc_video_view.h"

#include <QQuickWindow>
#include <QSGImageNode>

RtcVideoView::RtcVideoView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RtcVideoView::setRenderer(RtcVideoRenderer *renderer)
{
    if (m_renderer == renderer)
        return;
    disconnect(m_frameConnection);
    m_renderer = renderer;
    if (m_renderer) {
        m_frameConnection = connect(m_renderer, &RtcVideoRenderer::frameChanged, this, [this] {
            m_pictureChanged = true;
            update();
        });
    }
    m_pictureChanged = true;
    update();
    Q_EMIT rendererChanged();
}

QRectF RtcVideoView::coverSource(QSizeF pictureSize, QSizeF areaSize)
{
    if (pictureSize.isEmpty() || areaSize.isEmpty())
        return {};
    const double scale = std::max(
        areaSize.width() / pictureSize.width(), areaSize.height() / pictureSize.height());
    const QSizeF shown = areaSize / scale;
    return { QPointF((pictureSize.width() - shown.width()) / 2,
                 (pictureSize.height() - shown.height()) / 2),
        shown };
}

QSGNode *RtcVideoView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const QImage picture = m_renderer ? m_renderer->currentFrame() : QImage();
    if (picture.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_pictureChanged = true;
    }
    if (m_pictureChanged) {
        node->setTexture(window()->createTextureFromImage(picture, QQuickWindow::TextureIsOpaque));
        m_pictureChanged = false;
    }
    node->setRect(boundingRect());
    node->setSourceRect(coverSource(picture.size(), size()));
    return node;
}
