#pragma once

#include "services/secure_store.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The four kinds of haptic feedback a platform may offer.
enum class HapticFeedback { LightImpact, MediumImpact, HeavyImpact, SelectionClick };

// Where haptic feedback goes; desktops have none, tests record what was asked.
class HapticsSink
{
public:
    virtual ~HapticsSink() = default;
    virtual void play(HapticFeedback feedback) = 0;
};

// Native file dialogs. Each answers the chosen path(s), or nothing when cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QCoro::Task<QStringList> openFiles(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> openImage(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title) = 0;
};

// The platform services the state depends on, bundled so tests can replace them.
// Later features add the call engine and realtime timings here.
struct VeluntPlatform
{
    QString serverBaseUrl;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<HapticsSink> haptics;
    std::shared_ptr<FileDialogs> dialogs;

    // The real services: the configured server, the OS secret store, native
    // dialogs and no haptics (desktops have none).
    static std::shared_ptr<VeluntPlatform> production();
};
