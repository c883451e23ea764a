#pragma once

#include "services/platform_services.h"

// File dialogs of the desktop, opened without blocking the event loop.
class DesktopFileDialogs : public FileDialogs
{
public:
    QCoro::Task<QStringList> openFiles(QString title) override;
    QCoro::Task<std::optional<QString>> openFile(QString title) override;
    QCoro::Task<std::optional<QString>> openImage(QString title) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;
};

// Desktops have no haptic engine: every feedback is silently dropped.
class NoHaptics : public HapticsSink
{
public:
    void play(HapticFeedback) override { }
};
