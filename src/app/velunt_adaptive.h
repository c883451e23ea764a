#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Layout decisions for one window or area size: the breakpoints and sizes every
// screen adapts to. QML binds width and height; C++ uses VeluntAdaptive(size).
class VeluntAdaptive : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY sizeChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY sizeChanged)
    Q_PROPERTY(bool phone READ phone NOTIFY sizeChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY sizeChanged)
    Q_PROPERTY(bool tablet READ tablet NOTIFY sizeChanged)
    Q_PROPERTY(bool desktop READ desktop NOTIFY sizeChanged)
    Q_PROPERTY(bool supportsTopNav READ supportsTopNav NOTIFY sizeChanged)
    Q_PROPERTY(bool supportsSideNav READ supportsSideNav NOTIFY sizeChanged)
    Q_PROPERTY(double gutter READ gutter NOTIFY sizeChanged)
    Q_PROPERTY(double navRailWidth READ navRailWidth NOTIFY sizeChanged)
    Q_PROPERTY(double bottomNavMaxWidth READ bottomNavMaxWidth NOTIFY sizeChanged)
    Q_PROPERTY(double splitNavMaxWidth READ splitNavMaxWidth NOTIFY sizeChanged)
    Q_PROPERTY(double contentMaxWidth READ contentMaxWidth NOTIFY sizeChanged)
    Q_PROPERTY(QMarginsF listPadding READ listPadding NOTIFY sizeChanged)

public:
    explicit VeluntAdaptive(QObject *parent = nullptr);
    explicit VeluntAdaptive(QSizeF size, QObject *parent = nullptr);

    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    void setWidth(double width);
    void setHeight(double height);

    bool phone() const;
    bool compact() const;
    bool tablet() const;
    bool desktop() const;
    bool supportsTopNav() const;
    bool supportsSideNav() const;
    double gutter() const;
    double navRailWidth() const;
    double bottomNavMaxWidth() const;
    double splitNavMaxWidth() const;
    double contentMaxWidth() const;
    // Left and right gutter, 8 on top and 120 below (room for a bottom bar).
    QMarginsF listPadding() const;

    // Where the navigation goes for the user's choice at this size.
    Q_INVOKABLE QString resolvePlacement(const QString &choice) const;

    // The responsive grid: how many columns fit, and how wide each tile is.
    Q_INVOKABLE static int gridColumns(double available, double minTileWidth, int maxColumns);
    Q_INVOKABLE static double gridTileWidth(double available, int columns);
    static constexpr double gridSpacing = 12;

Q_SIGNALS:
    void sizeChanged();

private:
    QSizeF m_size;
};
