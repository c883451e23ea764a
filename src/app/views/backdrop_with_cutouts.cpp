/*
 * Paints the source item's texture as up to four rectangles around one hole. Entering a window
 * ties followCutouts() to that window's frames; it stores the largest covered area in m_hole and
 * asks for a repaint only when that changed. updatePaintNode() then fetches the texture from the
 * source's provider, splits the item's area around m_hole and rebuilds the vertices. The hole is
 * therefore chosen before the scene graph node is touched, and a missing texture or size removes
 * the node altogether.
 */
#include "backdrop_with_cutouts.h"

#include "backdrop_cutout.h"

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
    LayerTextureNode()
    {
        setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0));
        geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        // The geometry is on the heap and goes with the node; the material is a member, so
        // OwnsMaterial must stay unset or it would be deleted wrongly.
        setFlag(OwnsGeometry);
        setMaterial(&m_material);
        // Without this flag the scene graph never calls preprocess(), and the layer would keep
        // showing old content.
        setFlag(UsePreprocess);
        m_material.setFiltering(QSGTexture::Linear);
    }

    void setTexture(QSGTexture *texture) { m_material.setTexture(texture); }

    void preprocess() override
    {
        // Only dynamic textures, such as layers, need updating; for another kind, or none, the
        // cast gives null.
        if (auto *layer = qobject_cast<QSGDynamicTexture *>(m_material.texture()))
            layer->updateTexture();
    }

private:
    QSGTextureMaterial m_material;
};

// The parts of `area` outside `hole`: the bands above and below it, and the
// pieces left and right of it.
QList<QRectF> around(const QRectF &area, const QRectF &hole)
{
    if (hole.isEmpty())
        return { area };
    // For an area of 100 by 100 and a hole at (20, 30) sized 50 by 40, the parts are 100x30 above,
    // 100x30 below, 20x40 left and 30x40 right. They never overlap, so a translucent texture is
    // not blended twice.
    const QList<QRectF> parts {
        QRectF(area.left(), area.top(), area.width(), hole.top() - area.top()),
        QRectF(area.left(), hole.bottom(), area.width(), area.bottom() - hole.bottom()),
        QRectF(area.left(), hole.top(), hole.left() - area.left(), hole.height()),
        QRectF(hole.right(), hole.top(), area.right() - hole.right(), hole.height()),
    };
    QList<QRectF> shown;
    // A hole that touches an edge leaves a part without width or height there, which is dropped.
    for (const QRectF &part : parts) {
        if (part.width() > 0 && part.height() > 0)
            shown.append(part);
    }
    return shown;
}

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
    // The old window must be let go first, or its frames would go on driving this item after a
    // move. On removal the new window is null and nothing is connected.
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

// One hole is enough: a window shows one chat room at a time.
void BackdropWithCutouts::followCutouts()
{
    QRectF hole;
    for (const BackdropCutout *cutout : BackdropCutout::inWindow(window())) {
        // Cutting to the item's own bounds keeps the parts from around() inside the item.
        const QRectF covered = cutout->coveredRectIn(this) & boundingRect();
        if (covered.width() * covered.height() > hole.width() * hole.height())
            hole = covered;
    }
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
            // The provider belongs to the render thread, which may differ from the item's; queuing
            // makes update() run in the item's own thread.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::QueuedConnection);
        }
    }
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    if (!texture || width() <= 0 || height() <= 0) {
        // The scene graph leaves the old node to this method, so it has to be deleted before null
        // is returned.
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<LayerTextureNode *>(oldNode);
    if (!node)
        node = new LayerTextureNode;
    node->setTexture(texture);
    const QList<QRectF> parts = around(boundingRect(), m_hole);
    QSGGeometry *geometry = node->geometry();
    // Six vertices make the two triangles of a part, so four parts need 24; a hole over the whole
    // item needs none.
    geometry->allocate(int(parts.size()) * 6);
    QSGGeometry::TexturedPoint2D *vertex = geometry->vertexDataAsTexturedPoint2D();
    // The texture may fill only part of a larger one. With a sub-rectangle from 0.25 and 0.5 wide,
    // the item's middle maps to u = 0.5.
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
    // The node is reused and changed in place, so both changes must be announced to be drawn.
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}
