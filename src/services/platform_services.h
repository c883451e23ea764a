#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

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
    virtual QCoro::Task<std::optional<QString>> openFile(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> openImage(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title) = 0;
};
