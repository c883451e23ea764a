/*
 * Keeps the user's appearance choices in memory and offers them to QML as read-only properties
 * that share one change signal. QML changes a choice by calling the matching invokable method,
 * which stores the value and notifies, so a single change makes bindings on the other properties
 * read again too. The two image pickers return coroutine tasks and are reached from QML through
 * the start methods, which do not wait for the result. Fields with a simple default get it at
 * their declaration, while the wallpapers and the bubble theme are looked up by the constructor.
 */
#pragma once

#include "core/store.h"
#include "core/velunt_platform.h"
#include "features/appearance/appearance_presets.h"
#include "features/appearance/nav_destination.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>

// How the app looks and feels: palette, wallpapers, bubbles, corners, motion,
// haptics, input and the navigation bar's placement and order. None of it is
// persisted or sent anywhere.
class AppearanceStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(Palette palette READ palette NOTIFY viewChanged)
    Q_PROPERTY(WallpaperPreset wallpaperPreset READ wallpaperPreset NOTIFY viewChanged)
    Q_PROPERTY(QString customWallpaperPath READ customWallpaperPath NOTIFY viewChanged)
    Q_PROPERTY(MessageBubbleTheme bubbleTheme READ bubbleTheme NOTIFY viewChanged)
    Q_PROPERTY(WallpaperPreset chatWallpaperPreset READ chatWallpaperPreset NOTIFY viewChanged)
    Q_PROPERTY(QString customChatWallpaperPath READ customChatWallpaperPath NOTIFY viewChanged)
    Q_PROPERTY(QString chatWallpaperScope READ chatWallpaperScope NOTIFY viewChanged)
    Q_PROPERTY(bool keepPersonalChatWallpaper READ keepPersonalChatWallpaper NOTIFY viewChanged)
    Q_PROPERTY(QString hapticMode READ hapticMode NOTIFY viewChanged)
    Q_PROPERTY(double motionScale READ motionScale NOTIFY viewChanged)
    Q_PROPERTY(QString navPlacement READ navPlacement NOTIFY viewChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY viewChanged)
    Q_PROPERTY(QString replySwipe READ replySwipe NOTIFY viewChanged)
    Q_PROPERTY(QString inputMode READ inputMode NOTIFY viewChanged)
    Q_PROPERTY(QList<NavDestinationSpec> tabOrder READ tabOrder NOTIFY viewChanged)

public:
    // The platform must not be null, since the haptics and picker methods dereference it untested;
    // the services inside it may be.
    explicit AppearanceStore(std::shared_ptr<VeluntPlatform> platform, QObject *parent = nullptr);

    Palette palette() const { return m_palette; }
    WallpaperPreset wallpaperPreset() const { return m_wallpaperPreset; }
    QString customWallpaperPath() const { return m_customWallpaperPath; }
    MessageBubbleTheme bubbleTheme() const { return m_bubbleTheme; }
    WallpaperPreset chatWallpaperPreset() const { return m_chatWallpaperPreset; }
    QString customChatWallpaperPath() const { return m_customChatWallpaperPath; }
    QString chatWallpaperScope() const { return m_chatWallpaperScope; }
    bool keepPersonalChatWallpaper() const { return m_keepPersonalChatWallpaper; }
    QString hapticMode() const { return m_hapticMode; }
    double motionScale() const { return m_motionScale; }
    QString navPlacement() const { return m_navPlacement; }
    double cornerRadius() const { return m_cornerRadius; }
    QString replySwipe() const { return m_replySwipe; }
    QString inputMode() const { return m_inputMode; }
    QList<NavDestinationSpec> tabOrder() const { return m_tabOrder; }

    // The kinds "strong" and "select" make a difference only while the haptic mode is neither
    // "off", "medium" nor "strong".
    Q_INVOKABLE void playHaptic(const QString &kind = QStringLiteral("tap"));
    // An animation's base duration scaled by motionScale, in whole milliseconds.
    Q_INVOKABLE int scaledDuration(int baseMs) const;
    // Like the other setters, this notifies even when the value equals the current one. Skipping
    // equal values with == would also drop a palette that has the same name but other colours.
    Q_INVOKABLE void setPalette(const Palette &value);
    // Also drops the custom image path, so the preset and an older image are not both set.
    Q_INVOKABLE void setWallpaperPreset(const WallpaperPreset &preset);
    // Suspends while the dialog is open; a cancelled dialog leaves the store as it was.
    QCoro::Task<> pickCustomWallpaper();
    // The preset chosen before the image was kept, so it is there to fall back on.
    Q_INVOKABLE void clearCustomWallpaper();
    Q_INVOKABLE void setChatWallpaperPreset(const WallpaperPreset &preset);
    QCoro::Task<> pickCustomChatWallpaper();
    Q_INVOKABLE void clearCustomChatWallpaper();
    Q_INVOKABLE void setChatWallpaperScope(const QString &scope);
    Q_INVOKABLE void setKeepPersonalChatWallpaper(bool value);
    Q_INVOKABLE void setMessageBubbleTheme(const MessageBubbleTheme &theme);
    Q_INVOKABLE void setHapticMode(const QString &mode);
    Q_INVOKABLE void setMotionScale(double value);
    Q_INVOKABLE void setNavPlacement(const QString &placement);
    Q_INVOKABLE void setRadius(double value);
    Q_INVOKABLE void setReplySwipe(const QString &direction);
    Q_INVOKABLE void setInputMode(const QString &mode);
    // The target is the tab's final index, counted with the tab itself taken out; dropTab converts
    // a gap into it. Dropping row 1 into gap 3 moves it to index 2, while dropping row 3 into gap
    // 1 moves it to index 1.
    Q_INVOKABLE void moveTab(int from, int to);
    // A dragged row dropped into the gap before row `gap` (gap = count: the end).
    Q_INVOKABLE void dropTab(int from, int gap) { moveTab(from, from < gap ? gap - 1 : gap); }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    Q_INVOKABLE void startPickCustomWallpaper() { pickCustomWallpaper(); }
    Q_INVOKABLE void startPickCustomChatWallpaper() { pickCustomChatWallpaper(); }

    // The preset catalogues, for pickers.
    Q_INVOKABLE QList<Palette> palettePresets() const { return Palette::presets(); }
    Q_INVOKABLE QList<WallpaperPreset> wallpaperPresets() const
    {
        return WallpaperPreset::presets();
    }
    Q_INVOKABLE QList<MessageBubbleTheme> bubbleThemePresets() const
    {
        return MessageBubbleTheme::presets();
    }
    // True when path names a file that exists now (a deleted image falls back).
    Q_INVOKABLE static bool fileExists(const QString &path);

private:
    std::shared_ptr<VeluntPlatform> m_platform;
    Palette m_palette = Palette::cloudDay();
    WallpaperPreset m_wallpaperPreset;
    // Empty while no custom image is chosen.
    QString m_customWallpaperPath;
    MessageBubbleTheme m_bubbleTheme;
    WallpaperPreset m_chatWallpaperPreset;
    QString m_customChatWallpaperPath;
    QString m_chatWallpaperScope = QStringLiteral("me");
    bool m_keepPersonalChatWallpaper = true;
    // One of "off", "light", "medium" or "strong"; other text plays like "light".
    QString m_hapticMode = QStringLiteral("light");
    // A factor on durations: 1.0 leaves them alone, 0.5 halves them and 0 makes them zero.
    double m_motionScale = 1.0;
    QString m_navPlacement = QStringLiteral("bottom");
    // Changed through setRadius.
    double m_cornerRadius = 28.0;
    QString m_replySwipe = QStringLiteral("left");
    QString m_inputMode = QStringLiteral("word");
    // The position in this list is the index that moveTab and dropTab take.
    QList<NavDestinationSpec> m_tabOrder = defaultTabOrder();
};
