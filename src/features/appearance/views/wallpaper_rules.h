#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The small decisions of the wallpaper views, kept in C++ so they can be tested
// without a window: which source a wallpaper shows, how strong its veil is, and
// what the chat wallpaper caption says.
class VeluntWallpaperRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The image path a wallpaper uses: its own, else the app's custom image
    // (an empty text means "none").
    Q_INVOKABLE static QString effectiveImagePath(const QString &ownPath, const QString &appPath);
    // A local path as a URL for Image.source; works for Windows drive paths too.
    Q_INVOKABLE static QUrl imageUrl(const QString &path);
    // The veil over the wallpaper when the caller gives no strength of its own.
    Q_INVOKABLE static double defaultVeilOpacity(bool imageUsed, bool dark);
    Q_INVOKABLE static QString policyPillText(const QString &scope, bool keepPersonal);
};
