/*
 * Derives layout decisions from one stored size by comparing width and height with fixed
 * breakpoints. Nothing is cached: each getter recomputes from the current size, and both setters
 * emit the one signal that makes bindings read again. The size classes feed the gutter and the
 * width limits, while the grid helpers are static and use only their arguments.
 */
#include "app/velunt_adaptive.h"

#include <algorithm>
#include <cmath>

VeluntAdaptive::VeluntAdaptive(QObject *parent)
    : QObject(parent)
{
}

VeluntAdaptive::VeluntAdaptive(QSizeF size, QObject *parent)
    : QObject(parent)
    , m_size(size)
{
}

void VeluntAdaptive::setWidth(double width)
{
    // An unchanged width emits nothing, so bindings are not evaluated again needlessly.
    if (width == m_size.width())
        return;
    m_size.setWidth(width);
    Q_EMIT sizeChanged();
}

void VeluntAdaptive::setHeight(double height)
{
    if (height == m_size.height())
        return;
    m_size.setHeight(height);
    Q_EMIT sizeChanged();
}

bool VeluntAdaptive::phone() const
{
    // The shorter side counts too: 900 by 500 is a phone although its width passes 720.
    return std::min(width(), height()) < 600 || width() < 720;
}

bool VeluntAdaptive::compact() const
{
    return phone() || height() < 620;
}

bool VeluntAdaptive::tablet() const
{
    return !phone() && width() < 1180;
}

bool VeluntAdaptive::desktop() const
{
    return width() >= 1180;
}

bool VeluntAdaptive::supportsTopNav() const
{
    return height() >= 620;
}

bool VeluntAdaptive::supportsSideNav() const
{
    return width() >= 840 && height() >= 560;
}

double VeluntAdaptive::gutter() const
{
    return phone() ? 16 : tablet() ? 20 : 28;
}

double VeluntAdaptive::navRailWidth() const
{
    return width() >= 1180 ? 92 : 82;
}

double VeluntAdaptive::bottomNavMaxWidth() const
{
    return desktop() ? 760 : tablet() ? 680 : width();
}

double VeluntAdaptive::splitNavMaxWidth() const
{
    return desktop() ? 920 : tablet() ? 760 : width();
}

double VeluntAdaptive::contentMaxWidth() const
{
    return desktop() ? 1280 : tablet() ? 1040 : width();
}

QMarginsF VeluntAdaptive::listPadding() const
{
    return {gutter(), 8, gutter(), 120};
}

QString VeluntAdaptive::resolvePlacement(const QString &choice) const
{
    const bool sideChoice = choice == QLatin1String("left") || choice == QLatin1String("right");
    if (!supportsSideNav() && sideChoice)
        return QStringLiteral("bottom");
    // This returns before the desktop rule, so "top" at 1300 by 600 ends as "bottom", not "left".
    if (!supportsTopNav() && choice == QLatin1String("top"))
        return QStringLiteral("bottom");
    if (desktop() && choice == QLatin1String("bottom"))
        return QStringLiteral("left");
    return choice;
}

int VeluntAdaptive::gridColumns(double available, double minTileWidth, int maxColumns)
{
    if (available <= 1.35 * minTileWidth)
        return 1;
    // n tiles have n - 1 gaps, hence the extra spacing: 500 wide with 160 tiles gives 512 / 172,
    // so 2 columns.
    const int fit = int(std::floor((available + gridSpacing) / (minTileWidth + gridSpacing)));
    return std::max(1, std::min(fit, maxColumns));
}

double VeluntAdaptive::gridTileWidth(double available, int columns)
{
    return (available - (columns - 1) * gridSpacing) / columns;
}
