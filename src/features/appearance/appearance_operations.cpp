// The appearance and navigation operations of VeluntState.
#include "app/velunt_state.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The mode is tested before the kind, so "medium" and "strong" give one fixed impact whatever the
// event was. With another mode the kind decides: "select" gives SelectionClick, and an unlisted
// kind such as "tap" ends at LightImpact.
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

} // namespace

void VeluntState::setTab(int index)
{
    playHaptic(QStringLiteral("select"));
    selectedTab = index;
    notifyListeners();
}

// Only the "chats" destination carries a badge; another id yields 0.
qint64 VeluntState::badgeCount(const QString &destinationId) const
{
    if (destinationId != QLatin1String("chats"))
        return 0;
    qint64 unread = 0;
    // A negative unread count adds nothing instead of lowering the sum: counts of 2, -1 and 3 give
    // 5.
    for (const DemoChat &chat : chats.items())
        unread += std::max<qint64>(chat.unreadCount, 0);
    // Takes the larger of the two totals, not their sum: 5 unread messages and 7 unread
    // notifications give 7.
    return std::max(unread, unreadNotifications);
}

// From 100 on the text stays "99+", so the badge stops growing; 99 is still printed as "99".
QString VeluntState::navBadgeText(qint64 count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

void VeluntState::playHaptic(const QString &kind)
{
    if (hapticMode == QLatin1String("off") || !m_platform->haptics)
        return;
    m_platform->haptics->play(feedbackFor(hapticMode, kind));
}

int VeluntState::scaledDuration(int baseMs) const
{
    // lround() rounds halves away from zero where a bare int conversion would cut them: 150 ms at
    // a scale of 0.75 is 112.5 and becomes 113.
    return int(std::lround(baseMs * motionScale));
}

void VeluntState::setPalette(const Palette &value)
{
    palette = value;
    notifyListeners();
}

void VeluntState::setWallpaperPreset(const WallpaperPreset &preset)
{
    wallpaperPreset = preset;
    // The picked image is dropped in the same step, so listeners never see the new preset paired
    // with an older custom path.
    customWallpaperPath = QString();
    notifyListeners();
}

QCoro::Task<> VeluntState::pickCustomWallpaper()
{
    if (!m_platform->dialogs)
        co_return;
    // The state may be destroyed while the dialog is open. The QPointer lives in the coroutine
    // frame and turns null in that case.
    const QPointer<VeluntState> alive(this);
    const std::optional<QString> path =
        co_await m_platform->dialogs->openImage(QStringLiteral("Velunt wallpaper"));
    // alive has to be tested before a member is touched. Without a chosen path the earlier image
    // stays and nobody is notified.
    if (!alive || !path || path->isEmpty())
        co_return;
    customWallpaperPath = *path;
    notifyListeners();
}

void VeluntState::clearCustomWallpaper()
{
    customWallpaperPath = QString();
    notifyListeners();
}

void VeluntState::setChatWallpaperPreset(const WallpaperPreset &preset)
{
    chatWallpaperPreset = preset;
    customChatWallpaperPath = QString();
    notifyListeners();
}

QCoro::Task<> VeluntState::pickCustomChatWallpaper()
{
    if (!m_platform->dialogs)
        co_return;
    const QPointer<VeluntState> alive(this);
    const std::optional<QString> path =
        co_await m_platform->dialogs->openImage(QStringLiteral("Velunt chat wallpaper"));
    if (!alive || !path || path->isEmpty())
        co_return;
    customChatWallpaperPath = *path;
    notifyListeners();
}

void VeluntState::clearCustomChatWallpaper()
{
    customChatWallpaperPath = QString();
    notifyListeners();
}

void VeluntState::setChatWallpaperScope(const QString &scope)
{
    chatWallpaperScope = scope;
    notifyListeners();
}

void VeluntState::setKeepPersonalChatWallpaper(bool value)
{
    keepPersonalChatWallpaper = value;
    notifyListeners();
}

void VeluntState::setMessageBubbleTheme(const MessageBubbleTheme &theme)
{
    bubbleTheme = theme;
    notifyListeners();
}

void VeluntState::setHapticMode(const QString &mode)
{
    hapticMode = mode;
    notifyListeners();
}

void VeluntState::setMotionScale(double value)
{
    motionScale = value;
    notifyListeners();
}

void VeluntState::setNavPlacement(const QString &placement)
{
    navPlacement = placement;
    notifyListeners();
}

void VeluntState::setRadius(double value)
{
    cornerRadius = value;
    notifyListeners();
}

void VeluntState::setReplySwipe(const QString &direction)
{
    replySwipe = direction;
    notifyListeners();
}

void VeluntState::setInputMode(const QString &mode)
{
    inputMode = mode;
    notifyListeners();
}

void VeluntState::moveTab(int from, int to)
{
    // Indexes come from drag gestures; ones outside the list change nothing.
    if (from < 0 || from >= tabOrder.size())
        return;
    const NavDestinationSpec moved = tabOrder.takeAt(from);
    // The upper bound is the size after removal, so a target past the end means last place: with
    // five tabs, moveTab(0, 9) inserts at index 4.
    tabOrder.insert(std::clamp<qsizetype>(to, 0, tabOrder.size()), moved);
    const bool hasProfile = std::any_of(tabOrder.begin(), tabOrder.end(), [](const auto &entry) {
        return entry.id == QLatin1String("profile");
    });
    if (!hasProfile)
        tabOrder.append({QStringLiteral("profile"), QStringLiteral("person")});
    notifyListeners();
}

bool VeluntState::fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
