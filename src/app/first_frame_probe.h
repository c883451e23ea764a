#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <utility>

// For launch measurements: with VELUNT_FIRST_FRAME set, the first frame the
// window shows prints the process's CPU time so far to standard error
// ("first frame: cpu <ms> ms"), and with VELUNT_FIRST_FRAME=exit the app then
// quits. With VELUNT_FIRST_FRAME=settled it waits instead for the first
// screen after the start-up splash to stop drawing (a second without a
// frame) and prints "screen settled: cpu <ms> ms, <ms> ms ago, <n> frames"
// (CPU time at that screen's last frame, how long before the line that frame
// was, and the frames the screen drew), then quits. Header-only so a bare
// reference app can report the same way.
namespace first_frame_probe {

inline double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Frames of the first screen after the splash, until a second passes without one.
inline void reportSettledScreen(QQuickWindow *window)
{
    struct Watch
    {
        QElapsedTimer sinceLastFrame;
        double cpuAtLastFrame = 0;
        int frames = 0;
        QTimer quiet;
    };
    auto watch = std::make_shared<Watch>();
    watch->quiet.setSingleShot(true);
    watch->quiet.setInterval(1000);
    QObject::connect(&watch->quiet, &QTimer::timeout, window, [watch] {
        std::fprintf(stderr, "screen settled: cpu %.1f ms, %.1f ms ago, %d frames\n",
            watch->cpuAtLastFrame, double(watch->sinceLastFrame.nsecsElapsed()) / 1e6,
            watch->frames);
        std::fflush(stderr);
        QCoreApplication::exit(0);
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, watch] {
        if (window->findChild<QObject *>(QStringLiteral("bootSplash")))
            return;
        watch->sinceLastFrame.start();
        watch->cpuAtLastFrame = cpuMs();
        ++watch->frames;
        watch->quiet.start();
    });
}

} // namespace first_frame_probe

inline void reportFirstFrame(QQuickWindow *window)
{
    const QByteArray mode = qgetenv("VELUNT_FIRST_FRAME");
    if (mode.isEmpty() || !window)
        return;
    if (mode == "settled") {
        first_frame_probe::reportSettledScreen(window);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [connection, exitAfter = mode == "exit"] {
            QObject::disconnect(*connection);
            std::fprintf(stderr, "first frame: cpu %.1f ms\n", first_frame_probe::cpuMs());
            std::fflush(stderr);
            if (exitAfter)
                QCoreApplication::exit(0);
        });
}
