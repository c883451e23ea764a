/*
 * Builds the fixed catalogues of palettes, gradient wallpapers and bubble themes from colour
 * literals. Small local helpers turn the literals into the value types, the named palette
 * functions and presets() call those helpers, and byId() searches the wallpaper list. Nothing is
 * cached: each presets() call makes a new list that the caller owns. List order matters, because
 * callers may use the first entry as a fallback.
 */
#include "features/appearance/appearance_presets.h"

#include <algorithm>
#include <array>

namespace {

// Colours are written as 0xAARRGGBB.
QColor argb(QRgb value)
{
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb ignores. The
    // bubble borders depend on it: 0x226677FF has alpha 0x22, or 34 of 255, and would otherwise
    // turn opaque.
    return QColor::fromRgba(value);
}

// The braces fill Palette by position, so the arguments must follow the order in which the struct
// declares its fields. Six of them share the type QRgb, so two swapped colours would still
// compile.
Palette palette(const char *name, QRgb primary, QRgb secondary, QRgb tertiary, QRgb surface,
    QRgb background, QRgb text, bool dark)
{
    return { QString::fromUtf8(name), argb(primary), argb(secondary), argb(tertiary), argb(surface),
        argb(background), argb(text), dark };
}

WallpaperPreset wallpaper(
    const char *id, const char *label, const char *icon, std::initializer_list<QRgb> colors)
{
    // The colour list starts empty and is filled below, since each literal must first pass through
    // argb().
    WallpaperPreset preset { QString::fromUtf8(id), QString::fromUtf8(label),
        QString::fromUtf8(icon), {} };
    for (QRgb color : colors)
        preset.colors.append(argb(color));
    return preset;
}

// The eleven colours in the order outgoingStart, outgoingEnd, incomingStart,
// incomingEnd, outgoingText, incomingText, replyColor, accentColor, spoilerColor,
// mutedColor, borderColor.
MessageBubbleTheme bubbles(const char *name, const std::array<QRgb, 11> &c, double opacity)
{
    // Fields are set by name from fixed indexes, so this mapping and the order of every literal
    // table must change together. A table with fewer than eleven values still compiles; the rest
    // become 0, which is fully transparent black.
    MessageBubbleTheme theme;
    theme.name = QString::fromUtf8(name);
    theme.outgoingStart = argb(c[0]);
    theme.outgoingEnd = argb(c[1]);
    theme.incomingStart = argb(c[2]);
    theme.incomingEnd = argb(c[3]);
    theme.outgoingText = argb(c[4]);
    theme.incomingText = argb(c[5]);
    theme.replyColor = argb(c[6]);
    theme.accentColor = argb(c[7]);
    // Spoiler comes before muted here, while the struct declares them the other way round.
    theme.spoilerColor = argb(c[8]);
    theme.mutedColor = argb(c[9]);
    theme.borderColor = argb(c[10]);
    theme.opacity = opacity;
    return theme;
}

} // namespace

Palette Palette::cloudDay()
{
    return palette(
        "Cloud Day", 0xFF6677FF, 0xFF72D8FF, 0xFFC27BFF, 0xFFFFFFFF, 0xFFF5F8FF, 0xFF222A44, false);
}

Palette Palette::moon()
{
    return palette(
        "Moon", 0xFF9DA8FF, 0xFF5DD4D0, 0xFFFF8FB7, 0xFF202539, 0xFF151827, 0xFFF5F7FF, true);
}

Palette Palette::meadow()
{
    return palette(
        "Meadow", 0xFF2FAE8F, 0xFF7EC8FF, 0xFFFFC857, 0xFFFFFFFF, 0xFFF3FBF6, 0xFF20342E, false);
}

Palette Palette::sunrise()
{
    return palette(
        "Sunrise", 0xFFFF7A7A, 0xFFFFD166, 0xFF48CAE4, 0xFFFFFCF7, 0xFFFFF5EE, 0xFF3C2631, false);
}

Palette Palette::sakuraMint()
{
    return palette("Sakura Mint", 0xFFFF7AB6, 0xFF63D7B0, 0xFF7A8CFF, 0xFFFFFFFF, 0xFFFFF6FB,
        0xFF35283A, false);
}

Palette Palette::inkGlass()
{
    return palette(
        "Ink Glass", 0xFF7C9CFF, 0xFF39D6C3, 0xFFFFC857, 0xFF1D2330, 0xFF111722, 0xFFF7FAFF, true);
}

// The names must stay distinct, because Palette compares by name alone; two entries sharing one
// would count as the same choice.
QList<Palette> Palette::presets()
{
    return { cloudDay(), moon(), meadow(), sunrise(), sakuraMint(), inkGlass() };
}

QList<WallpaperPreset> WallpaperPreset::presets()
{
    return {
        wallpaper("cloud_bloom", "Cloud Bloom", "cloud_queue",
            { 0xFFFFFFFF, 0xFFEFF6FF, 0xFFE9DCFF, 0xFFDFFBFF }),
        wallpaper(
            "aurora", "Aurora", "auto_awesome", { 0xFF111827, 0xFF325DFF, 0xFF21C4A8, 0xFFFF8FC7 }),
        wallpaper("paper_garden", "Paper Garden", "local_florist",
            { 0xFFFFFBF4, 0xFFFFD6A5, 0xFFA8DADC, 0xFFCDB4DB }),
        wallpaper("night_rain", "Night Rain", "water_drop",
            { 0xFF101624, 0xFF1D3557, 0xFF80ED99, 0xFFBDE0FE }),
        wallpaper("candy_glass", "Candy Glass", "bubble_chart",
            { 0xFFFFF1F8, 0xFFFF8FAB, 0xFF72D8FF, 0xFFB8F2E6 }),
        wallpaper("quiet_graphite", "Quiet Graphite", "blur_linear",
            { 0xFF161A1D, 0xFF343A40, 0xFFB8F2E6, 0xFFFFD166 }),
    };
}

// Returns a copy of the first preset with this id, or nullopt when none matches, which leaves the
// fallback to the caller.
std::optional<WallpaperPreset> WallpaperPreset::byId(const QString &id)
{
    // Kept in a local so that both iterators come from one list; two presets() calls would give
    // iterators of different lists.
    const QList<WallpaperPreset> all = presets();
    const auto found = std::find_if(
        all.cbegin(), all.cend(), [&id](const WallpaperPreset &preset) { return preset.id == id; });
    if (found == all.cend())
        return std::nullopt;
    return *found;
}

// In each table the first ten colours are opaque and the last, the border, is translucent.
QList<MessageBubbleTheme> MessageBubbleTheme::presets()
{
    return {
        bubbles("Cloud Glass",
            { 0xFF6677FF, 0xFF72D8FF, 0xFFFFFFFF, 0xFFE9EEFF, 0xFFFFFFFF, 0xFF222A44, 0xFFC27BFF,
                0xFF63D7B0, 0xFF1F2937, 0xFF6B7280, 0x226677FF },
            0.92),
        bubbles("Candy Soft",
            { 0xFFFF7AB6, 0xFFFFC857, 0xFFFFF7FB, 0xFFB8F2E6, 0xFFFFFFFF, 0xFF35283A, 0xFF7A8CFF,
                0xFF72D8FF, 0xFF4A2437, 0xFF9A5B7B, 0x24FF7AB6 },
            0.94),
        bubbles("Graphite Mint",
            { 0xFF39D6C3, 0xFF7C9CFF, 0xFF202635, 0xFF2F394C, 0xFF071513, 0xFFF7FAFF, 0xFFFFD166,
                0xFFFF8FC7, 0xFF0F172A, 0xFFB7C0D8, 0x3339D6C3 },
            0.9),
        bubbles("Meadow Notes",
            { 0xFF2FAE8F, 0xFFFFC857, 0xFFFFFFFF, 0xFFE6F8EF, 0xFFFFFFFF, 0xFF20342E, 0xFF7EC8FF,
                0xFFFF7A7A, 0xFF264239, 0xFF61756F, 0x242FAE8F },
            0.94),
    };
}
