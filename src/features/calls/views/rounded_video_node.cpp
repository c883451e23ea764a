/*
 * Draws a video picture as a textured four-vertex strip, with a material that passes the box size
 * and corner radius to a pair of precompiled shaders. setPicture replaces the texture and records
 * the picture's size; setShape then turns a box and a source rectangle into vertices and uniform
 * values. setPicture has to run first, because setShape reads the texture and divides by the
 * recorded size. At render time the shader copies the material's values into the uniform buffer
 * and commits the pending texture upload.
 */
#include "rounded_video_node.h"

#include <QQuickWindow>
#include <QSGMaterial>
#include <QSGMaterialShader>

#include <cstring>

namespace {

class RoundedVideoMaterial : public QSGMaterial
{
public:
    // The shader reads the point in the tile from the vertices, so they stay
    // in the item's coordinates: a merged batch would move them into the window's.
    RoundedVideoMaterial() { setFlag(Blending | RequiresFullMatrix); }

    QSGMaterialType *type() const override
    {
        // The scene graph tells material types apart by this address, so all instances return the
        // same static object and can share one shader.
        static QSGMaterialType kind;
        return &kind;
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override;
    // Zero tells the renderer that both materials draw alike, so each value that reaches the
    // shader takes part here. A new uniform left out could be drawn with another node's value.
    int compare(const QSGMaterial *other) const override
    {
        const auto *that = static_cast<const RoundedVideoMaterial *>(other);
        const auto order = [](auto mine, auto theirs) { return mine < theirs ? -1 : 1; };
        if (texture->comparisonKey() != that->texture->comparisonKey())
            return order(texture->comparisonKey(), that->texture->comparisonKey());
        if (cornerRadius != that->cornerRadius)
            return order(cornerRadius, that->cornerRadius);
        if (size.width() != that->size.width())
            return order(size.width(), that->size.width());
        if (size.height() != that->size.height())
            return order(size.height(), that->size.height());
        return 0;
    }

    std::unique_ptr<QSGTexture> texture;
    QSizeF size;
    float cornerRadius = 0;
};

class RoundedVideoShader : public QSGMaterialShader
{
public:
    RoundedVideoShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/shaders/rtc_video.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/rtc_video.frag.qsb"));
    }

    // The uniform block, as std140 lays it out: the matrix, the opacity, the
    // box's size and the corner radius.
    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override
    {
        QByteArray *buffer = state.uniformData();
        const auto *material = static_cast<RoundedVideoMaterial *>(newMaterial);
        if (state.isMatrixDirty())
            std::memcpy(buffer->data(), state.combinedMatrix().constData(), 64);
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buffer->data() + 64, &opacity, 4);
        }
        // The opacity ends at byte 68, but a two-float vector must start at a multiple of 8, hence
        // offset 72; it ends at 80, where the radius follows. These have no dirty flag in the
        // state, so they are written on each call.
        const float size[2] = { float(material->size.width()), float(material->size.height()) };
        std::memcpy(buffer->data() + 72, size, 8);
        std::memcpy(buffer->data() + 80, &material->cornerRadius, 4);
        return true;
    }

    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture,
        QSGMaterial *newMaterial, QSGMaterial *) override
    {
        if (binding != 1)
            return;
        QSGTexture *picture = static_cast<RoundedVideoMaterial *>(newMaterial)->texture.get();
        // Queues the upload in this frame's batch, before the draw that samples the texture.
        picture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = picture;
    }
};

QSGMaterialShader *RoundedVideoMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new RoundedVideoShader;
}

} // namespace

RoundedVideoNode::RoundedVideoNode()
    : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
{
    m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(&m_geometry);
    setMaterial(new RoundedVideoMaterial);
    // The node deletes the material, and the texture goes with it. The geometry is a member, so it
    // must not get the matching ownership flag.
    setFlag(OwnsMaterial);
}

void RoundedVideoNode::setPicture(QQuickWindow *window, const QImage &picture)
{
    auto *material = static_cast<RoundedVideoMaterial *>(this->material());
    material->texture.reset(window->createTextureFromImage(picture, QQuickWindow::TextureIsOpaque));
    material->texture->setFiltering(QSGTexture::Linear);
    m_pictureSize = picture.size();
    markDirty(DirtyMaterial);
}

void RoundedVideoNode::setShape(const QRectF &box, const QRectF &source, qreal cornerRadius)
{
    auto *material = static_cast<RoundedVideoMaterial *>(this->material());
    material->size = box.size();
    material->cornerRadius = float(cornerRadius);
    // The picture's part in the texture, which may be a piece of an atlas.
    const QRectF atlas = material->texture->normalizedTextureSubRect();
    // For a picture 200 wide placed at 0.5 with width 0.25 in its atlas, a source at x 50, 100
    // wide, starts at 0.5 + 50 / 200 * 0.25 = 0.5625 and spans 0.125.
    const QRectF shown(atlas.x() + source.x() / m_pictureSize.width() * atlas.width(),
        atlas.y() + source.y() / m_pictureSize.height() * atlas.height(),
        source.width() / m_pictureSize.width() * atlas.width(),
        source.height() / m_pictureSize.height() * atlas.height());
    QSGGeometry::updateTexturedRectGeometry(&m_geometry, box, shown);
    markDirty(DirtyGeometry | DirtyMaterial);
}
