#pragma once

#include <QImage>
#include <QRectF>
#include <QSGGeometryNode>
#include <QSGTexture>

#include <memory>

class QQuickWindow;

// A video picture drawn into a rounded box in one pass: the fragment shader
// cuts the corners with a smooth edge, so no layer or mask is drawn per frame.
class RoundedVideoNode : public QSGGeometryNode
{
public:
    RoundedVideoNode();

    void setPicture(QQuickWindow *window, const QImage &picture);
    // The box in item coordinates, the part of the picture shown in it, and
    // the corner radius.
    void setShape(const QRectF &box, const QRectF &source, qreal cornerRadius);

private:
    QSGGeometry m_geometry;
    QSizeF m_pictureSize;
};
