/*
 * Draws text into an 8-bit coverage mask, blurs the mask on the CPU and tints it. paint asks
 * blurredCoverage for the mask, which lays out the text through drawText, inset by the padding,
 * and runs gaussianBlur over it; paint then applies spread and colour. The setters go through
 * setRepaintingProperty, so setting an unchanged value causes no new blur.
 */
#include "core/views/blurred_text.h"

#include "core/views/repainting_property.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Widths of three box blurs that together come close to a Gaussian blur of
// the given deviation.
std::array<int, 3> boxWidths(double deviation)
{
    constexpr int passes = 3;
    // A box of width w has variance (w * w - 1) / 12 and the variances of successive passes add
    // up, which gives this ideal width. For deviation 4 it is sqrt(65), about 8.06.
    const double ideal = std::sqrt(12 * deviation * deviation / passes + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that each box is centred on a pixel; here 8 becomes 7, and upper is 9.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double lowerCount
        = (12 * deviation * deviation - passes * lower * lower - 4 * passes * lower - 3 * passes)
        / (-4 * lower - 4);
    // How many passes use the lower width. For deviation 4 the value is 1.5, rounded to 2, so the
    // widths are 7, 7 and 9.
    const auto m = int(std::lround(lowerCount));
    std::array<int, 3> widths {};
    for (int i = 0; i < passes; ++i)
        widths[size_t(i)] = std::max(1, i < m ? lower : upper);
    return widths;
}

// One box blur along a line of `count` values `step` apart; values beyond the
// ends count as zero.
void boxBlurLine(uchar *line, int count, int step, int radius, std::vector<uchar> &scratch)
{
    // The result overwrites the line, so the sums read from a copy; otherwise already blurred
    // values would be subtracted. The caller passes the same buffer for every line to avoid
    // allocating each time.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * step];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Starts with the values before index radius; the main loop adds the one at radius itself when
    // i is 0.
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count)
            sum += scratch[size_t(i + radius)];
        if (i - radius - 1 >= 0)
            sum -= scratch[size_t(i - radius - 1)];
        // Adding half the window rounds to nearest: a sum of 18 over a window of 7 gives 3, where
        // plain division gives 2.
        line[i * step] = uchar((sum + window / 2) / window);
    }
}

void gaussianBlur(QImage &coverage, double deviation)
{
    if (deviation <= 0)
        return;
    std::vector<uchar> scratch;
    const int width = coverage.width();
    const int height = coverage.height();
    // Image rows are padded to a multiple of four bytes, so a step down a column is the stride,
    // not the width.
    const auto stride = int(coverage.bytesPerLine());
    for (const int box : boxWidths(deviation)) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < height; ++y)
            boxBlurLine(coverage.scanLine(y), width, 1, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxBlurLine(coverage.bits() + x, height, stride, radius, scratch);
    }
}

} // namespace

BlurredText::BlurredText(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

void BlurredText::setText(const QString &text)
{
    setRepaintingProperty(this, m_text, text, &BlurredText::textChanged);
}

void BlurredText::setFont(const QFont &font)
{
    setRepaintingProperty(this, m_font, font, &BlurredText::fontChanged);
}

void BlurredText::setColor(const QColor &color)
{
    setRepaintingProperty(this, m_color, color, &BlurredText::colorChanged);
}

void BlurredText::setDeviation(double deviation)
{
    setRepaintingProperty(this, m_deviation, deviation, &BlurredText::deviationChanged);
}

void BlurredText::setSpread(double spread)
{
    setRepaintingProperty(this, m_spread, spread, &BlurredText::spreadChanged);
}

void BlurredText::setWrapMode(int mode)
{
    setRepaintingProperty(this, m_wrapMode, mode, &BlurredText::wrapModeChanged);
}

void BlurredText::setHorizontalAlignment(int alignment)
{
    setRepaintingProperty(this, m_alignment, alignment, &BlurredText::horizontalAlignmentChanged);
}

void BlurredText::setLineHeight(double lineHeight)
{
    setRepaintingProperty(this, m_lineHeight, lineHeight, &BlurredText::lineHeightChanged);
}

int BlurredText::padding() const
{
    // Room for the blur to fade out inside the item. Deviation 4 gives 12, while its three boxes
    // reach 3 + 3 + 4 = 10 pixels.
    return int(std::ceil(3 * std::max(0.0, m_deviation)));
}

void BlurredText::drawText(QPainter &painter, double textWidth) const
{
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(m_font);
    // m_lineHeight has no effect in this branch, as there is only one line.
    if (m_wrapMode == QTextOption::NoWrap) {
        painter.drawText(QRectF(0, 0, textWidth, metrics.height()),
            int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine,
            metrics.elidedText(m_text, Qt::ElideRight, textWidth));
        return;
    }
    QTextLayout layout(m_text, m_font);
    QTextOption option(Qt::Alignment(m_alignment & Qt::AlignHorizontal_Mask));
    option.setWrapMode(QTextOption::WrapMode(m_wrapMode));
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before height() is read, because setting it is what fills the line
        // with text.
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height() * m_lineHeight;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

QImage BlurredText::blurredCoverage() const
{
    const int pad = padding();
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    // An empty item gives a null image, which paint takes as nothing to draw.
    if (size.isEmpty())
        return {};
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // The inner scope ends the painter before the blur touches the pixels directly.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(pad, pad);
        drawText(painter, width() - 2 * pad);
    }
    gaussianBlur(coverage, m_deviation);
    return coverage;
}

void BlurredText::paint(QPainter *painter)
{
    QImage coverage = blurredCoverage();
    if (coverage.isNull())
        return;
    // Spread 0 gives a gain of 1 and 0.5 gives 2; the floor of 0.01 limits it to 100 at spread 1,
    // where the division would otherwise be by zero.
    const double gain = 1 / std::max(0.01, 1 - std::clamp(m_spread, 0.0, 1.0));
    const QColor color = m_color.toRgb();
    QImage shaded(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar *in = coverage.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(shaded.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x) {
            // Capped before the colour's own alpha is applied, so a high gain never makes a
            // translucent colour more opaque than it is.
            const double alpha = std::min(1.0, in[x] / 255.0 * gain) * color.alphaF();
            out[x] = qRgba(int(std::lround(color.red() * alpha)),
                int(std::lround(color.green() * alpha)), int(std::lround(color.blue() * alpha)),
                int(std::lround(255 * alpha)));
        }
    }
    painter->drawImage(QPointF(0, 0), shaded);
}
