/*
 * Each rule is a pure function of its arguments, so a view can call it again whenever an input
 * changes.
 */
#include "wallpaper_rules.h"

QString VeluntWallpaperRules::effectiveImagePath(const QString &ownPath, const QString &appPath)
{
    return ownPath.isEmpty() ? appPath : ownPath;
}

QUrl VeluntWallpaperRules::imageUrl(const QString &path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

double VeluntWallpaperRules::defaultVeilOpacity(bool imageUsed, bool dark)
{
    // An image gets the same veil in both themes; dark matters only without one.
    if (imageUsed)
        return 0.18;
    return dark ? 0.10 : 0.04;
}

QString VeluntWallpaperRules::policyPillText(const QString &scope, bool keepPersonal)
{
    // Any scope but exactly "all" counts as personal, and keepPersonal is then ignored.
    if (scope != QLatin1String("all"))
        return QStringLiteral("Wallpaper applies only to you");
    return keepPersonal ? QStringLiteral("Wallpaper shared; personal wallpapers stay priority")
                        : QStringLiteral("Wallpaper shared for everyone");
}
