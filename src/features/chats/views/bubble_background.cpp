/*
 * Draws a message bubble: a rounded box with a diagonal two-colour gradient and a one-unit border.
 * A changed colour, radius or size only schedules a repaint; the scene graph then asks for a node,
 * which is either a picture painted by QPainter (software rendering) or a mesh of coloured
 * triangles. Both ways read the same fields and run the gradient along the same diagonal. The mesh
 * gets its smooth edges from vertex colours that fade between nested outlines, so it needs no
 * multisampling.
 */
#include "bubble_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vertex = QSGGeometry::ColoredPoint2D;

// Premultiplied values are what the vertex colour material blends with, and they let an all-zero
// vertex serve as the transparent end of a fade from any colour.
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0; // premultiplied
};

Rgba premultiplied(const QColor &color)
{
    // toRgb comes first because a QColor may hold another colour model, such as HSV. White at
    // alpha 0.5 becomes 0.5 in all four components.
    const QColor rgb = color.toRgb();
    const double a = rgb.alphaF();
    return { rgb.redF() * a, rgb.greenF() * a, rgb.blueF() * a, a };
}

// top over bottom, both premultiplied.
Rgba over(const Rgba &top, const Rgba &bottom)
{
    const double rest = 1 - top.a;
    return { top.r + bottom.r * rest, top.g + bottom.g * rest, top.b + bottom.b * rest,
        top.a + bottom.a * rest };
}

uchar channel(double value)
{
    // The clamp keeps a sum slightly above 1 from wrapping around in the uchar: 1.0 gives 255, and
    // 0.5 gives 128.
    return uchar(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

Vertex vertex(QPointF point, const Rgba &color)
{
    return { float(point.x()), float(point.y()), channel(color.r), channel(color.g),
        channel(color.b), channel(color.a) };
}

// The outline of the box shrunk by inset (grown when negative), its corners
// rounded with radius - inset, as the same number of points for every inset,
// clockwise from the top left corner's start.
QList<QPointF> outline(QSizeF size, double radius, double inset, int pointsPerCorner)
{
    // Taking the inset off the radius keeps the corner arcs of all outlines on one centre, so they
    // stay evenly apart. Once the radius reaches 0, a corner's points coincide and the triangles
    // between them have no area.
    const double r = std::max(0.0, radius - inset);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const std::array<QPointF, 4> centres { QPointF(box.left() + r, box.top() + r),
        QPointF(box.right() - r, box.top() + r), QPointF(box.right() - r, box.bottom() - r),
        QPointF(box.left() + r, box.bottom() - r) };
    QList<QPointF> points;
    points.reserve(4 * pointsPerCorner);
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 sweeps from pi (leftmost point) to 1.5 pi (topmost), which is clockwise because
        // y grows downwards. Both ends of the arc are included, so pointsPerCorner must be at
        // least 2 or the division below is by zero.
        const double start = std::numbers::pi * (1 + 0.5 * corner);
        for (int i = 0; i < pointsPerCorner; ++i) {
            const double angle = start + 0.5 * std::numbers::pi * i / (pointsPerCorner - 1);
            points.append(centres[corner] + QPointF(std::cos(angle), std::sin(angle)) * r);
        }
    }
    return points;
}

} // namespace

MessageBubbleBackground::MessageBubbleBackground(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

// As in the other setters, an unchanged value returns early, so it neither signals nor repaints.
void MessageBubbleBackground::setStartColor(const QColor &color)
{
    if (m_startColor == color)
        return;
    m_startColor = color;
    changeLooks();
}

void MessageBubbleBackground::setEndColor(const QColor &color)
{
    if (m_endColor == color)
        return;
    m_endColor = color;
    changeLooks();
}

void MessageBubbleBackground::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    changeLooks();
}

void MessageBubbleBackground::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    changeLooks();
}

void MessageBubbleBackground::changeLooks()
{
    Q_EMIT looksChanged();
    update();
}

void MessageBubbleBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The node is in item coordinates, so a bubble that merely moves, as in scrolling, keeps it.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QColor MessageBubbleBackground::fillAt(QPointF point) const
{
    // From the top left pixel's centre to the bottom right one's.
    const QPointF from(0.5, 0.5);
    const QPointF along = QPointF(width() - 0.5, height() - 0.5) - from;
    // This is the squared length, which the projection divides by. In a 101 by 51 box, along is
    // (100, 50) and length 12500; the point (100.5, 0.5) projects to 10000, so t is 0.8. The clamp
    // gives points beyond either end that end's colour.
    const double length = QPointF::dotProduct(along, along);
    const double t = length > 0
        ? std::clamp(QPointF::dotProduct(point - from, along) / length, 0.0, 1.0)
        : 0.0;
    const QColor start = m_startColor.toRgb();
    const QColor end = m_endColor.toRgb();
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(start.redF(), end.redF())),
        float(mix(start.greenF(), end.greenF())), float(mix(start.blueF(), end.blueF())),
        float(mix(start.alphaF(), end.alphaF())));
}

QSGNode *MessageBubbleBackground::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // Below 2 units there is no room for a border on both sides. The old node belongs to this
    // function, so it must be deleted before nullptr is returned.
    if (width() < 2 || height() < 2 || !window()) {
        delete oldNode;
        return nullptr;
    }
    // The software renderer does not draw geometry nodes with custom geometry and materials, so it
    // gets an image node.
    const bool software
        = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    return software ? paintedNode(oldNode) : meshNode(oldNode);
}

void MessageBubbleBackground::paint(QPainter *painter) const
{
    // The 1-wide border is drawn on the half-pixel line inside the box.
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Limited to half the shorter side, so a large radius gives a pill shape instead of arcs that
    // overlap.
    const double radius = std::min({ m_radius, box.width() / 2, box.height() / 2 });
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, m_startColor);
    fill.setColorAt(1, m_endColor);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(fill);
    painter->setPen(QPen(m_borderColor, 1));
    painter->drawRoundedRect(box, radius, radius);
}

QSGNode *MessageBubbleBackground::paintedNode(QSGNode *oldNode)
{
    // A new picture for every change: the node and its texture go together.
    delete oldNode;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // The picture is sized in device pixels: 100 by 40 at a ratio of 1.5 gives 150 by 60. With the
    // ratio set on the image, paint() goes on working in item units.
    QImage image((size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, and those outside the rounded corners are never
    // painted.
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is read into a texture.
        QPainter painter(&image);
        paint(&painter);
    }
    QSGImageNode *node = window()->createImageNode();
    node->setTexture(window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    // Deleting the node now deletes its texture too, which the delete at the top relies on.
    node->setOwnsTexture(true);
    node->setRect(boundingRect());
    return node;
}

QSGNode *MessageBubbleBackground::meshNode(QSGNode *oldNode)
{
    // The cast holds only for a node this function made earlier. That node is reused, with only
    // its geometry refilled.
    auto *node = static_cast<QSGGeometryNode *>(oldNode);
    if (!node) {
        node = new QSGGeometryNode;
        node->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0));
        // The index list below names separate triangles, while the default mode is a strip.
        node->geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // The hairline border lies on the half-pixel line inside the box; each
    // edge fades over one pixel, as an antialiased painter would draw it.
    const double radius = std::min({ m_radius, width() / 2, height() / 2 });
    // Larger corners get more points: radius 12 gives 5 per corner, so 20 per outline. The upper
    // limit of 13 means at most 52 per outline and 157 vertices, well within quint16 indices. The
    // lower limit of 2 is what outline() needs.
    const int pointsPerCorner = std::clamp(int(std::ceil(radius / 3)), 1, 12) + 1;
    const QSizeF size(width(), height());
    // At one device pixel per unit, the pixel centre at 0.5 gets the full border colour and the
    // one at 1.5 the plain fill.
    const QList<QPointF> edge = outline(size, radius, -0.5, pointsPerCorner);
    const QList<QPointF> border = outline(size, radius, 0.5, pointsPerCorner);
    const QList<QPointF> inside = outline(size, radius, 1.5, pointsPerCorner);
    const Rgba borderColor = premultiplied(m_borderColor);
    const auto fill = [this](QPointF point) { return premultiplied(fillAt(point)); };

    const auto count = int(edge.size());
    QList<Vertex> vertices;
    vertices.reserve(3 * count + 1);
    // The order of appending fixes the indices: edge from 0, border from count, inside from 2 *
    // count, centre last at 3 * count.
    for (const QPointF &point : edge)
        vertices.append(vertex(point, {}));
    // The border is laid over the fill, so a translucent border shows the gradient beneath it.
    for (const QPointF &point : border)
        vertices.append(vertex(point, over(borderColor, fill(point))));
    for (const QPointF &point : inside)
        vertices.append(vertex(point, fill(point)));
    const QPointF centre(width() / 2, height() / 2);
    vertices.append(vertex(centre, fill(centre)));

    QList<quint16> indices;
    indices.reserve(3 * 2 * 3 * count);
    // Two rings: the outer fade, then the border fading into the fill.
    for (int ring = 0; ring < 2; ++ring) {
        const int outer = ring * count;
        const int inner = outer + count;
        for (int i = 0; i < count; ++i) {
            // The modulo joins the last point to the first and closes the ring. With 20 points, i
            // = 0 in the outer ring gives the triangles 0, 1, 20 and 1, 21, 20.
            const int next = (i + 1) % count;
            indices.append({ quint16(outer + i), quint16(outer + next), quint16(inner + i),
                quint16(outer + next), quint16(inner + next), quint16(inner + i) });
        }
    }
    const auto middle = quint16(3 * count);
    // A fan around the centre is enough for the fill: the gradient is linear, so blending between
    // vertices follows it, exactly so when both colours have the same alpha.
    for (int i = 0; i < count; ++i) {
        indices.append({ quint16(2 * count + i), quint16(2 * count + (i + 1) % count), middle });
    }
    QSGGeometry *geometry = node->geometry();
    // Allocating drops the earlier contents, so vertices and indices are both written again in
    // full.
    geometry->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUShort());
    // The geometry object is the same one as before, so the renderer must be told that its data
    // changed.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
