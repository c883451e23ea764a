/*
 * Draws a soft glow around a box as a mesh of coloured triangles instead of a blurred image. shape
 * derives the outer rectangle and the fade from the properties; updatePaintNode spreads a grid
 * over it with stops, takes each vertex's alpha from strength and leaves the blending between
 * vertices to the renderer. covered lets it skip cells that lie under another box. strengthAt uses
 * the same formula for a single point, so it agrees with the mesh at the vertices.
 */
#include "core/views/soft_shadow.h"

#include "core/views/repainting_property.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Vertices across each fading edge: enough for the eye to see a smooth curve.
constexpr int rampSteps = 8;

// The edges must differ, as it divides by their distance; strength returns early when the ramp has
// no width. From 0 to 16, x = 4 gives t = 0.25 and a result of about 0.16.
double smoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double linearStep(double edge0, double edge1, double x)
{
    // The edges meet at spread 1, where both are 0.5; the fade then becomes a hard step instead of
    // a division by zero.
    return edge1 > edge0 ? std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0)
                         : (x < edge0 ? 0 : 1);
}

// How far in from the nearer end of [begin, end] a point lies.
double inset(double x, double begin, double end)
{
    return std::min(x - begin, end - x);
}

// Vertex positions along one axis: dense over both fading ends, none between.
QList<double> stops(double begin, double end, double ramp)
{
    // At most half the length, so the two ramps cannot overlap on a small box.
    const double reach = std::min(ramp, (end - begin) / 2);
    QList<double> positions;
    for (int i = 0; i <= rampSteps; ++i)
        positions.append(begin + reach * i / rampSteps);
    for (int i = rampSteps; i >= 0; --i) {
        const double x = end - reach * i / rampSteps;
        // When the ramps meet in the middle, the second would repeat the last position of the
        // first; skipping it avoids a column or row of zero width.
        if (x > positions.last())
            positions.append(x);
    }
    return positions;
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents);
}

void SoftShadow::setColor(const QColor &color)
{
    setRepaintingProperty(this, m_color, color, &SoftShadow::colorChanged);
}

void SoftShadow::setGlowRadius(double radius)
{
    setRepaintingProperty(this, m_glowRadius, radius, &SoftShadow::glowRadiusChanged);
}

void SoftShadow::setSpread(double spread)
{
    setRepaintingProperty(this, m_spread, spread, &SoftShadow::spreadChanged);
}

void SoftShadow::setCornerRadius(double radius)
{
    setRepaintingProperty(this, m_cornerRadius, radius, &SoftShadow::cornerRadiusChanged);
}

void SoftShadow::setCoveredRect(const QRectF &rect)
{
    setRepaintingProperty(this, m_coveredRect, rect, &SoftShadow::coveredChanged);
}

void SoftShadow::setCoveredRadius(double radius)
{
    setRepaintingProperty(this, m_coveredRadius, radius, &SoftShadow::coveredChanged);
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices are in item coordinates, so a move without a resize needs no new mesh.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// The glow reaches glowRadius plus the corner radius beyond the box; the fade
// is a smooth step over a width that is the same along both axes, so corners
// come out round, and spread keeps more of it at full strength.
SoftShadow::Shape SoftShadow::shape() const
{
    // For a 100 by 60 box with glow 20, corner 10 and spread 0.5, the margin is 30, the outer
    // rectangle 160 by 120, the ramp 0.25 * 20 + 20 = 25 wide and the inner spread 0.25.
    const double glow = std::max(0.0, m_glowRadius);
    const double corner = std::clamp(m_cornerRadius, 0.0, std::min(width(), height()) / 2 + glow);
    const double margin = glow + corner;
    const double inverseSpread = 1 - std::clamp(m_spread, 0.0, 1.0);
    return { QRectF(-margin, -margin, width() + 2 * margin, height() + 2 * margin),
        inverseSpread * inverseSpread * glow + 2 * corner, std::clamp(m_spread, 0.0, 1.0) / 2 };
}

double SoftShadow::strengthAt(QPointF point) const
{
    return strength(shape(), point);
}

double SoftShadow::strength(const Shape &s, QPointF point)
{
    if (!s.outer.contains(point) || s.rampWidth <= 0)
        return s.outer.contains(point) ? 1 : 0;
    // Multiplying the axes rounds the corners: halfway up the ramp on one axis, with the other
    // past its ramp, gives 0.5, but halfway on both gives 0.25. With no spread, the squaring below
    // turns these into 0.25 and about 0.06.
    const double across
        = smoothStep(0, s.rampWidth, inset(point.x(), s.outer.left(), s.outer.right()))
        * smoothStep(0, s.rampWidth, inset(point.y(), s.outer.top(), s.outer.bottom()));
    const double level = linearStep(s.innerSpread, 1 - s.innerSpread, across);
    return level * level;
}

bool SoftShadow::covered(QPointF point) const
{
    const QRectF &box = m_coveredRect;
    if (box.isEmpty() || !box.contains(point))
        return false;
    // Inside a rounded box is inside its rectangle without the corner squares.
    const double r = std::min({ m_coveredRadius, box.width() / 2, box.height() / 2 });
    // A point in a corner square counts as uncovered even when it lies inside the arc, so the test
    // errs towards drawing a cell.
    return (point.x() >= box.left() + r && point.x() <= box.right() - r)
        || (point.y() >= box.top() + r && point.y() <= box.bottom() - r);
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const Shape s = shape();
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0) {
        // The old node has to be deleted here, since returning null alone would not free it.
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(oldNode);
    if (!node) {
        node = new QSGGeometryNode;
        node->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0));
        node->geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        // The ownership flags make the node delete its geometry and material along with itself.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    const QList<double> xs = stops(s.outer.left(), s.outer.right(), s.rampWidth);
    const QList<double> ys = stops(s.outer.top(), s.outer.bottom(), s.rampWidth);
    const auto columns = int(xs.size());
    QList<QSGGeometry::ColoredPoint2D> vertices;
    const QColor color = m_color.toRgb();
    for (const double y : ys) {
        for (const double x : xs) {
            const double alpha = color.alphaF() * strength(s, QPointF(x, y));
            // The material expects colours premultiplied by their alpha.
            vertices.append({ float(x), float(y), uchar(std::lround(color.redF() * alpha * 255)),
                uchar(std::lround(color.greenF() * alpha * 255)),
                uchar(std::lround(color.blueF() * alpha * 255)), uchar(std::lround(alpha * 255)) });
        }
    }
    // Cells that would come out fully transparent, or that lie wholly under
    // the covering box, are left out: a software renderer pays per pixel.
    QList<quint16> indices;
    for (int row = 0; row + 1 < int(ys.size()); ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            // Vertices are stored row by row, so the one below is a full row of columns further
            // on. stops returns at most 18 positions, so there are at most 324 vertices and 16-bit
            // indices suffice.
            const auto topLeft = quint16(row * columns + column);
            const auto bottomLeft = quint16(topLeft + columns);
            const std::array<quint16, 4> corners { topLeft, quint16(topLeft + 1), bottomLeft,
                quint16(bottomLeft + 1) };
            const auto clear = [&](quint16 i) { return vertices[i].a == 0; };
            const auto hidden
                = [&](quint16 i) { return covered(QPointF(vertices[i].x, vertices[i].y)); };
            // All four corners must agree: a cell with one visible corner still carries part of
            // the fade.
            if (std::all_of(corners.begin(), corners.end(), clear)
                || std::all_of(corners.begin(), corners.end(), hidden))
                continue;
            indices.append(
                { corners[0], corners[1], corners[2], corners[1], corners[3], corners[2] });
        }
    }
    QSGGeometry *geometry = node->geometry();
    // Must come before the copies, as it sizes the arrays they write into.
    geometry->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUShort());
    // Tells the renderer that the vertex data of a reused node has changed.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
