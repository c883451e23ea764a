#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The procedural wallpaper of a preset: soft diagonal bands in the preset's
// colours and five thin flowing lines. It repaints only when its colours (by
// value), density or brightness actually change, so rebuilding the state on
// every notification costs nothing here.
class VeluntWallpaperPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit VeluntWallpaperPainter(QQuickItem *parent = nullptr);

    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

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

private:
    QList<QColor> m_colors;
    bool m_compact = false;
    bool m_dark = false;
    int m_paintCount = 0;
};
