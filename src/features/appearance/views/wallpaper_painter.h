#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QQuickItem>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QPainter;
class QSGTexture;

// What the picture shows besides its size; painting needs nothing else, so a
// copy can be painted on another thread.
struct WallpaperLook
{
    QList<QColor> colors;
    QList<QColor> gradient; // four colours from the top-left corner to the bottom-right one
    bool compact = false;
    bool dark = false;
    bool bandsShown = true;
    QColor veilColor;
    double veilOpacity = 0;
    double cornerRadius = 0;

    bool operator==(const WallpaperLook &) const = default;
    // Opaque gradient, square corners: nothing below needs drawing or blending.
    bool isOpaque() const;
    void paint(QPainter *painter, QSizeF size) const;
};

// The wallpaper's backdrop in one texture: a diagonal gradient, the preset's
// soft bands and five thin flowing lines over it (unless an image covers them),
// and the veil of the page colour on top, within rounded corners if asked.
// One texture is what a software renderer draws fastest, at launch and at
// every frame of a scroll; the picture is not kept once it is uploaded. It can
// leave out the area a chat room covers, so nothing is drawn there twice. It
// repaints only when a value actually changes, so rebuilding the state on
// every notification costs nothing here. The app's first frame does not wait
// for its wallpaper: that one picture is painted on a worker thread once the
// frame is out. Every other picture is painted in the frame that needs it, so
// a new page never shows a frame without its backdrop.
class VeluntWallpaperPainter : public QQuickItem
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
    Q_PROPERTY(
        double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // Leaves out the area that a BackdropCutout of the window hides.
    Q_PROPERTY(bool cutOut READ cutOut WRITE setCutOut NOTIFY cutOutChanged)

public:
    explicit VeluntWallpaperPainter(QQuickItem *parent = nullptr);

    QList<QColor> colors() const { return m_look.colors; }
    void setColors(const QList<QColor> &colors);
    bool compact() const { return m_look.compact; }
    void setCompact(bool compact);
    bool dark() const { return m_look.dark; }
    void setDark(bool dark);
    QList<QColor> gradient() const { return m_look.gradient; }
    void setGradient(const QList<QColor> &gradient);
    bool bandsShown() const { return m_look.bandsShown; }
    void setBandsShown(bool shown);
    QColor veilColor() const { return m_look.veilColor; }
    void setVeilColor(const QColor &color);
    double veilOpacity() const { return m_look.veilOpacity; }
    void setVeilOpacity(double opacity);
    double cornerRadius() const { return m_look.cornerRadius; }
    void setCornerRadius(double radius);
    bool cutOut() const { return m_cutOut; }
    void setCutOut(bool cutOut);

    bool isOpaque() const { return m_look.isOpaque(); }
    // The area left out for a chat room, empty when none.
    QRectF hole() const { return m_hole; }

    void paint(QPainter *painter);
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
    void cornerRadiusChanged();
    void cutOutChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    template <typename Value>
    void setPictureProperty(
        Value &member, const Value &value, void (VeluntWallpaperPainter::*changed)());
    void followCutouts();
    QImage paintPicture(QSize pixels, double pixelRatio);
    QSGTexture *textureOf(QQuickWindow *window, const QImage &picture) const;
    void paintAfterFirstFrame(QQuickWindow *window, QSize pixels, double pixelRatio);
    void takeEarlyPicture(const QImage &picture, const WallpaperLook &look);

    WallpaperLook m_look;
    bool m_cutOut = false;
    // The picture painted on a worker thread before the first frame, and the
    // look it shows; used only while the look is still the same.
    QImage m_earlyPicture;
    WallpaperLook m_earlyLook;
    bool m_pictureStale = true;
    QRectF m_hole;
    QMetaObject::Connection m_frameConnection;
    int m_paintCount = 0;
};
