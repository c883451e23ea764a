/*
 * Draws the source layer's texture as textured rectangles placed around a hole, so nothing is
 * painted where a cutout sits. Before each frame the GUI thread looks for the hole and requests an
 * update only when it changed. The scene graph then calls updatePaintNode, which rebuilds the
 * vertices from the stored hole, and the node makes a live layer refresh its texture just before
 * rendering.
 */
#include "backdrop_with_cutouts.h"

#include "features/appearance/views/backdrop_cutout.h"

#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

namespace {

// Draws a layer's texture; a layer renders its content again, when it
// changed, only once a node that shows it asks before the frame.
class LayerTextureNode : public QSGGeometryNode
{
public:
    // The geometry is allocated on the heap, so the node must own it to free it. The material is a
    // member, so OwnsMaterial stays unset; setting it would delete memory that was never allocated
    // on its own.
    LayerTextureNode()
    {
        setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0));
        geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        setFlag(OwnsGeometry);
        setMaterial(&m_material);
        setFlag(UsePreprocess);
        m_material.setFiltering(QSGTexture::Linear);
    }

    void setTexture(QSGTexture *texture) { m_material.setTexture(texture); }

    void preprocess() override
    {
        // A texture that is not dynamic casts to null and needs no refresh.
        if (auto *layer = qobject_cast<QSGDynamicTexture *>(m_material.texture()))
            layer->updateTexture();
    }

private:
    QSGTextureMaterial m_material;
};

} // namespace

BackdropWithCutouts::BackdropWithCutouts(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void BackdropWithCutouts::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    update();
}

void BackdropWithCutouts::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The old window must stop driving this item before another is followed. When the item leaves
    // its scene, value.window is null and no connection remains.
    disconnect(m_frameConnection);
    if (value.window) {
        m_frameConnection = connect(
            value.window, &QQuickWindow::afterAnimating, this, &BackdropWithCutouts::followCutouts);
    }
}

void BackdropWithCutouts::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void BackdropWithCutouts::followCutouts()
{
    const QRectF hole = BackdropCutout::holeIn(this);
    if (hole != m_hole) {
        m_hole = hole;
        update();
    }
}

QSGNode *BackdropWithCutouts::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QSGTextureProvider *provider = m_source ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        if (provider) {
            // Queued because the signal can come from the render thread, while update() has to run
            // on the item's own thread.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::QueuedConnection);
        }
    }
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    // The size check also protects the divisions by width() and height() below.
    if (!texture || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<LayerTextureNode *>(oldNode);
    if (!node)
        node = new LayerTextureNode;
    node->setTexture(texture);
    const QList<QRectF> parts = BackdropCutout::partsAround(boundingRect(), m_hole);
    QSGGeometry *geometry = node->geometry();
    // Each part is two triangles of three vertices, so four parts need 24.
    geometry->allocate(int(parts.size()) * 6);
    QSGGeometry::TexturedPoint2D *vertex = geometry->vertexDataAsTexturedPoint2D();
    // The texture may be only a part of a larger atlas, so item positions map into its
    // sub-rectangle: with left 0.25 and width 0.5, the item's middle gives u = 0.25 + 0.5 * 0.5 =
    // 0.5.
    const QRectF textureArea = texture->normalizedTextureSubRect();
    const auto corner = [&](double x, double y) {
        const double u = textureArea.left() + textureArea.width() * x / width();
        const double v = textureArea.top() + textureArea.height() * y / height();
        (vertex++)->set(float(x), float(y), float(u), float(v));
    };
    for (const QRectF &part : parts) {
        corner(part.left(), part.top());
        corner(part.right(), part.top());
        corner(part.left(), part.bottom());
        corner(part.right(), part.top());
        corner(part.right(), part.bottom());
        corner(part.left(), part.bottom());
    }
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}
