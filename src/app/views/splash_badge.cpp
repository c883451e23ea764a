/*
 * Lays out and paints the splash picture from fixed measurements; only the two colours vary. The
 * rectangles build on each other: the glow's overhang sets the top of the badge, the badge's
 * bottom places the track, and the track's bottom gives the item's implicit height. A changed
 * constant therefore moves what lies below it and can resize the item.
 */
#include "splash_badge.h"

#include "core/views/repainting_property.h"

#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

namespace {

constexpr double badgeSize = 112;
constexpr double glowReach = 24;
constexpr double glowDrop = 10;
constexpr double trackWidth = 188;
constexpr double trackHeight = 8;
constexpr double gap = 28;
constexpr double logoMargin = 18;
constexpr double progress = 0.62;

// Replaces the colour's alpha rather than scaling it, and works on a copy, so m_primary and
// m_surface keep theirs.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

SplashBadge::SplashBadge(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // This gives 188 by 162: 14 of overhang, 112 of badge, 28 of gap and 8 of track.
    setImplicitSize(trackWidth, trackRect().bottom());
}

double SplashBadge::glowOverhang()
{
    // The glow grows by 24 on every side but sits 10 lower, which leaves 14 above the badge.
    return glowReach - glowDrop;
}

void SplashBadge::setPrimary(const QColor &color)
{
    setRepaintingProperty(this, m_primary, color, &SplashBadge::primaryChanged);
}

void SplashBadge::setSurface(const QColor &color)
{
    setRepaintingProperty(this, m_surface, color, &SplashBadge::surfaceChanged);
}

QRectF SplashBadge::badgeRect()
{
    return { (trackWidth - badgeSize) / 2, glowOverhang(), badgeSize, badgeSize };
}

QRectF SplashBadge::trackRect()
{
    return { 0, badgeRect().bottom() + gap, trackWidth, trackHeight };
}

void SplashBadge::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    // A glow that looks like a blurred shadow, from half its radius outwards.
    const QRectF badge = badgeRect();
    const QRectF glow
        = badge.translated(0, glowDrop).adjusted(-glowReach, -glowReach, glowReach, glowReach);
    QRadialGradient fade(glow.center(), glow.width() / 2);
    // The radius is 80, so alpha holds at 0.32 up to 40 from the centre and reaches zero at 80,
    // still inside the item's bounds.
    fade.setColorAt(0.5, withAlpha(m_primary, 0.32));
    fade.setColorAt(1, withAlpha(m_primary, 0));
    painter->setBrush(fade);
    painter->drawEllipse(glow);

    painter->setBrush(withAlpha(m_surface, 0.82));
    painter->drawEllipse(badge);
    QSvgRenderer logo(QStringLiteral(":/assets/branding/velunt-logo.svg"));
    const QRectF logoArea = badge.adjusted(logoMargin, logoMargin, -logoMargin, -logoMargin);
    QSizeF logoSize = logo.defaultSize();
    // The margins leave a square of 76; a logo of 200 by 100 would become 76 by 38, centred in it.
    logoSize.scale(logoArea.size(), Qt::KeepAspectRatio);
    QRectF logoRect(QPointF(), logoSize);
    logoRect.moveCenter(logoArea.center());
    logo.render(painter, logoRect);

    const QRectF track = trackRect();
    const double round = track.height() / 2;
    painter->setBrush(withAlpha(m_surface, 0.42));
    painter->drawRoundedRect(track, round, round);
    painter->setBrush(m_primary);
    // Painted over the track from its left edge, 188 * 0.62 = 116.56 wide, with the same corner
    // radius of 4 so both ends match.
    painter->drawRoundedRect(
        QRectF(track.topLeft(), QSizeF(track.width() * progress, track.height())), round, round);
}
