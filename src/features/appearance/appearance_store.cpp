/*
 * Applies each appearance choice to the store's own fields and then calls notifyListeners so that
 * views read them again. The platform object supplies the two outside services used, haptics and
 * file dialogs, and each is tested before use because it may be absent. A wallpaper has two parts,
 * a preset and an optional custom image path: choosing a preset clears the path, while picking or
 * clearing an image leaves the preset alone. The pickers are coroutines that change nothing until
 * the dialog has returned a path.
 */
#include "features/appearance/appearance_store.h"

#include "core/while_alive.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The mode outranks the kind: "medium" and "strong" give one fixed impact whatever the kind. In
// another mode, such as "light", the kind decides, and one not listed here, such as "tap", gives
// the light impact. playHaptic handles "off" before calling this.
HapticFeedback feedbackFor(const QString &mode, const QString &kind)
{
    if (mode == QLatin1String("medium"))
        return HapticFeedback::MediumImpact;
    if (mode == QLatin1String("strong"))
        return HapticFeedback::HeavyImpact;
    if (kind == QLatin1String("strong"))
        return HapticFeedback::MediumImpact;
    if (kind == QLatin1String("select"))
        return HapticFeedback::SelectionClick;
    return HapticFeedback::LightImpact;
}

WallpaperPreset wallpaperById(const QString &id)
{
    // An unknown id gives the first preset, so the preset list must not be empty.
    return WallpaperPreset::byId(id).value_or(WallpaperPreset::presets().first());
}

MessageBubbleTheme bubbleThemeNamed(const QString &name)
{
    const QList<MessageBubbleTheme> presets = MessageBubbleTheme::presets();
    for (const MessageBubbleTheme &theme : presets) {
        if (theme.name == name)
            return theme;
    }
    // An unknown name falls back to the first theme, which again needs a non-empty list.
    return presets.first();
}

} // namespace

AppearanceStore::AppearanceStore(std::shared_ptr<VeluntPlatform> platform, QObject *parent)
    : VeluntStore(parent)
    , m_platform(std::move(platform))
    , m_wallpaperPreset(wallpaperById(QStringLiteral("cloud_bloom")))
    , m_bubbleTheme(bubbleThemeNamed(QStringLiteral("Cloud Glass")))
    , m_chatWallpaperPreset(wallpaperById(QStringLiteral("paper_garden")))
{ }

void AppearanceStore::playHaptic(const QString &kind)
{
    if (m_hapticMode == QLatin1String("off") || !m_platform->haptics)
        return;
    m_platform->haptics->play(feedbackFor(m_hapticMode, kind));
}

int AppearanceStore::scaledDuration(int baseMs) const
{
    // Rounds to the nearest millisecond, halves away from zero: 150 at a scale of 0.75 is 112.5
    // and gives 113.
    return int(std::lround(baseMs * m_motionScale));
}

void AppearanceStore::setPalette(const Palette &value)
{
    m_palette = value;
    notifyListeners();
}

void AppearanceStore::setWallpaperPreset(const WallpaperPreset &preset)
{
    m_wallpaperPreset = preset;
    m_customWallpaperPath = QString();
    notifyListeners();
}

QCoro::Task<> AppearanceStore::pickCustomWallpaper()
{
    if (!m_platform->dialogs)
        co_return;
    // The store can be destroyed while the dialog is open, and the code after the wait touches its
    // members, so the wait is tied to this.
    const std::optional<QString> path = co_await whileAlive(
        this, m_platform->dialogs->openImage(QStringLiteral("Velunt wallpaper")));
    // No path or an empty one keeps the current wallpaper and notifies nobody.
    if (!path || path->isEmpty())
        co_return;
    m_customWallpaperPath = *path;
    notifyListeners();
}

void AppearanceStore::clearCustomWallpaper()
{
    m_customWallpaperPath = QString();
    notifyListeners();
}

void AppearanceStore::setChatWallpaperPreset(const WallpaperPreset &preset)
{
    m_chatWallpaperPreset = preset;
    m_customChatWallpaperPath = QString();
    notifyListeners();
}

QCoro::Task<> AppearanceStore::pickCustomChatWallpaper()
{
    if (!m_platform->dialogs)
        co_return;
    const std::optional<QString> path = co_await whileAlive(
        this, m_platform->dialogs->openImage(QStringLiteral("Velunt chat wallpaper")));
    if (!path || path->isEmpty())
        co_return;
    m_customChatWallpaperPath = *path;
    notifyListeners();
}

void AppearanceStore::clearCustomChatWallpaper()
{
    m_customChatWallpaperPath = QString();
    notifyListeners();
}

void AppearanceStore::setChatWallpaperScope(const QString &scope)
{
    m_chatWallpaperScope = scope;
    notifyListeners();
}

void AppearanceStore::setKeepPersonalChatWallpaper(bool value)
{
    m_keepPersonalChatWallpaper = value;
    notifyListeners();
}

void AppearanceStore::setMessageBubbleTheme(const MessageBubbleTheme &theme)
{
    m_bubbleTheme = theme;
    notifyListeners();
}

void AppearanceStore::setHapticMode(const QString &mode)
{
    m_hapticMode = mode;
    notifyListeners();
}

void AppearanceStore::setMotionScale(double value)
{
    m_motionScale = value;
    notifyListeners();
}

void AppearanceStore::setNavPlacement(const QString &placement)
{
    m_navPlacement = placement;
    notifyListeners();
}

void AppearanceStore::setRadius(double value)
{
    m_cornerRadius = value;
    notifyListeners();
}

void AppearanceStore::setReplySwipe(const QString &direction)
{
    m_replySwipe = direction;
    notifyListeners();
}

void AppearanceStore::setInputMode(const QString &mode)
{
    m_inputMode = mode;
    notifyListeners();
}

void AppearanceStore::moveTab(int from, int to)
{
    // Indexes come from drag gestures; ones outside the list change nothing.
    if (from < 0 || from >= m_tabOrder.size())
        return;
    // Taking the tab out first shifts the later ones down, so the target index counts in the
    // shortened list. With five tabs, moving 0 to 4 inserts at the end of the remaining four; a
    // larger target is clamped to that end and a negative one to the front.
    const NavDestinationSpec moved = m_tabOrder.takeAt(from);
    m_tabOrder.insert(std::clamp<qsizetype>(to, 0, m_tabOrder.size()), moved);
    // A move keeps all entries, so this adds the profile tab only when the order lacked it
    // beforehand.
    const bool hasProfile = std::any_of(m_tabOrder.begin(), m_tabOrder.end(),
        [](const auto &entry) { return entry.id == QLatin1String("profile"); });
    if (!hasProfile)
        m_tabOrder.append({ QStringLiteral("profile"), QStringLiteral("person") });
    notifyListeners();
}

bool AppearanceStore::fileExists(const QString &path)
{
    // A directory does not count as a file. QFileInfo is built anew on each call, so a deletion
    // since the last call is noticed.
    return !path.isEmpty() && QFileInfo(path).isFile();
}
