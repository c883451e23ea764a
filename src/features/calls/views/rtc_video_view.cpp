/*
 * Shows a renderer's current frame in a Qt Quick item, scaled to cover it. A new frame or another
 * renderer sets m_pictureChanged and requests a repaint; updatePaintNode then uploads the picture
 * only if that flag is set, so a resize or radius change reuses the texture. The window's graphics
 * API decides which of two node types is built, and both take their source rectangle from
 * coverSource.
 */
#include "rtc_video_view.h"

#include "rounded_video_node.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>

RtcVideoView::RtcVideoView(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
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

void RtcVideoView::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

QRectF RtcVideoView::coverSource(QSizeF pictureSize, QSizeF areaSize)
{
    if (pictureSize.isEmpty() || areaSize.isEmpty())
        return {};
    // The larger ratio leaves no gap. A 400x300 picture in a 200x200 area gives max(0.5, 0.667),
    // so 300x300 of it is shown, starting at x 50, y 0.
    const double scale = std::max(
        areaSize.width() / pictureSize.width(), areaSize.height() / pictureSize.height());
    const QSizeF shown = areaSize / scale;
    return { QPointF((pictureSize.width() - shown.width()) / 2,
                 (pictureSize.height() - shown.height()) / 2),
        shown };
}

QSGNode *RtcVideoView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QImage picture = m_renderer ? m_renderer->currentFrame() : QImage();
    if (picture.isNull() || width() <= 0 || height() <= 0 || !window()) {
        // Returning null after the delete makes the next paint start without a node, and the
        // picture is then uploaded afresh.
        delete oldNode;
        return nullptr;
    }
    // The software renderer draws no shaders: there the picture keeps square corners.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return updateSquareNode(oldNode, picture);
    return updateRoundedNode(oldNode, picture);
}

QSGNode *RtcVideoView::updateSquareNode(QSGNode *oldNode, const QImage &picture)
{
    // The cast holds because the same graphics API check chose this branch when the node was made.
    auto *node = static_cast<QSGImageNode *>(oldNode);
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

QSGNode *RtcVideoView::updateRoundedNode(QSGNode *oldNode, const QImage &picture)
{
    auto *node = static_cast<RoundedVideoNode *>(oldNode);
    if (!node) {
        node = new RoundedVideoNode;
        // A new node has no texture yet, and setShape needs one, so the upload is forced even if
        // no frame has arrived since the last.
        m_pictureChanged = true;
    }
    if (m_pictureChanged) {
        node->setPicture(window(), picture);
        m_pictureChanged = false;
    }
    // Half the shorter side is the limit: a radius of 30 in a 100x40 item becomes 20.
    const qreal corner = std::clamp(m_radius, 0.0, std::min(width(), height()) / 2);
    node->setShape(boundingRect(), coverSource(picture.size(), size()), corner);
    return node;
}
