#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The wallpaper's backdrop in one texture: a diagonal gradient, the preset's
// soft bands and five thin flowing lines over it (unless an image covers them),
// and the veil of the page colour on top. One opaque texture is what a software
// renderer draws fastest, at launch and at every frame of a scroll. It repaints
// only when a value actually changes, so rebuilding the state on every
// notification costs nothing here.
class VeluntWallpaperPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // Four colours from the top-left corner to the bottom-right one.
    Q_PROPERTY(QList<QColor> gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(bool bandsShown READ bandsShown WRITE setBandsShown NOTIFY bandsShownChanged)
    Q_PROPERTY(QColor veilColor READ veilColor WRITE setVeilColor NOTIFY veilColorChanged)
    Q_PROPERTY(double veilOpacity READ veilOpacity WRITE setVeilOpacity NOTIFY veilOpacityChanged)

public:
    explicit VeluntWallpaperPainter(QQuickItem *parent = nullptr);

    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QList<QColor> gradient() const { return m_gradient; }
    void setGradient(const QList<QColor> &gradient);
    bool bandsShown() const { return m_bandsShown; }
    void setBandsShown(bool shown);
    QColor veilColor() const { return m_veilColor; }
    void setVeilColor(const QColor &color);
    double veilOpacity() const { return m_veilOpacity; }
    void setVeilOpacity(double opacity);

    void paint(QPainter *painter) override;
    // How many times paint() ran; lets tests see that equal input repaints nothing.
    int paintCount() const { return m_paintCount; }

    // The filled bands, top to bottom: four when compact, else six.
    static QList<QPainterPath> bandPaths(QSizeF size, bool compact);
    // The five stroked lines, top to bottom; only their width depends on density.
    static QList<QPainterPath> linePaths(QSizeF size);
    // Band i takes colours in turn; its alpha is replaced, not multiplied.
    static QColor bandColor(const QList<QColor> &colors, int index, bool dark);
    static QColor lineColor(const QList<QColor> &colors, bool dark);
    static double lineWidth(bool compact) { return compact ? 1.4 : 2.2; }

Q_SIGNALS:
    void colorsChanged();
    void compactChanged();
    void darkChanged();
    void gradientChanged();
    void bandsShownChanged();
    void veilColorChanged();
    void veilOpacityChanged();

private:
    void paintGradient(QPainter *painter) const;
    void paintBandsAndLines(QPainter *painter) const;

    QList<QColor> m_colors;
    QList<QColor> m_gradient;
    bool m_bandsShown = true;
    QColor m_veilColor;
    double m_veilOpacity = 0;
    bool m_compact = false;
    bool m_dark = false;
    int m_paintCount = 0;
};
