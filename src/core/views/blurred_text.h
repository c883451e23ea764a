#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextOption>
#include <QtQml/qqmlregistration.h>

// Text drawn softly blurred: a hidden spoiler, or a halo behind a title. The
// blur is worked out once on the CPU whenever the text or its looks change, so
// every frame after that draws one texture instead of running blur passes.
// The item reaches `padding` beyond the text on every side for the blur.
class BlurredText : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text MEMBER m_text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font MEMBER m_font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY colorChanged)
    // The standard deviation of the blur, in pixels.
    Q_PROPERTY(double deviation MEMBER m_deviation WRITE setDeviation NOTIFY deviationChanged)
    // 0 keeps the blurred strength; towards 1 it is raised, for a fuller halo.
    Q_PROPERTY(double spread MEMBER m_spread WRITE setSpread NOTIFY spreadChanged)
    // As Text's wrapMode and horizontalAlignment; without wrapping the text is
    // one line, elided at the item's width.
    Q_PROPERTY(int wrapMode MEMBER m_wrapMode WRITE setWrapMode NOTIFY wrapModeChanged)
    Q_PROPERTY(int horizontalAlignment MEMBER m_alignment WRITE setHorizontalAlignment NOTIFY
            horizontalAlignmentChanged)
    // Line distance as a multiple of the font's own.
    Q_PROPERTY(double lineHeight MEMBER m_lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    Q_PROPERTY(int padding READ padding NOTIFY deviationChanged)

public:
    explicit BlurredText(QQuickItem *parent = nullptr);

    void setText(const QString &text);
    void setFont(const QFont &font);
    void setColor(const QColor &color);
    void setDeviation(double deviation);
    void setSpread(double spread);
    void setWrapMode(int mode);
    void setHorizontalAlignment(int alignment);
    void setLineHeight(double lineHeight);
    int padding() const;

    void paint(QPainter *painter) override;

    // The coverage of the text's glyphs, blurred: one byte per pixel.
    QImage blurredCoverage() const;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void deviationChanged();
    void spreadChanged();
    void wrapModeChanged();
    void horizontalAlignmentChanged();
    void lineHeightChanged();

private:
    void drawText(QPainter &painter, double textWidth) const;

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    double m_deviation = 4;
    double m_spread = 0;
    int m_wrapMode = QTextOption::NoWrap;
    int m_alignment = Qt::AlignLeft;
    double m_lineHeight = 1;
};
