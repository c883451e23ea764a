#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTextureProvider;

// A layer effect for the window's backdrop: draws the layer everywhere except
// where a BackdropCutout of the same window is fully shown. The cutouts are
// looked at before every frame, so the hole follows them as they move.
class BackdropWithCutouts : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The layer's texture, as a layer hands it to its effect.
    Q_PROPERTY(QQuickItem *source MEMBER m_source WRITE setSource NOTIFY sourceChanged)

public:
    explicit BackdropWithCutouts(QQuickItem *parent = nullptr);

    void setSource(QQuickItem *source);
    QRectF hole() const { return m_hole; }

Q_SIGNALS:
    void sourceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void followCutouts();

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    QMetaObject::Connection m_frameConnection;
    QRectF m_hole;
};
