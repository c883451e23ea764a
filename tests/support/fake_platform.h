#pragma once

#include "core/velunt_platform.h"

#include <QList>

// Records every haptic feedback the state asks for.
class RecordingHaptics : public HapticsSink
{
public:
    QList<HapticFeedback> played;
    void play(HapticFeedback feedback) override { played.append(feedback); }
};

// File dialogs that answer what the test prepared, and remember their titles.
class ScriptedDialogs : public FileDialogs
{
public:
    QStringList nextFiles;
    std::optional<QString> nextPath;
    QStringList titles;

    QCoro::Task<QStringList> openFiles(QString title) override
    {
        titles.append(title);
        const QStringList answer = nextFiles;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> openFile(QString title) override
    {
        titles.append(title);
        const std::optional<QString> answer = nextPath;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> openImage(QString title) override
    {
        titles.append(title);
        const std::optional<QString> answer = nextPath; // a copy: the next call answers the same
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString title) override
    {
        titles.append(title);
        const std::optional<QString> answer = nextPath;
        co_return answer;
    }
};
