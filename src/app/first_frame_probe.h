#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QQuickWindow>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <utility>

// For launch measurements: with VELUNT_FIRST_FRAME set, the first frame the
// window shows prints the process's CPU time so far to standard error
// ("first frame: cpu <ms> ms"), and with VELUNT_FIRST_FRAME=exit the app then
// quits. Header-only so a bare reference app can report the same way.
inline void reportFirstFrame(QQuickWindow *window)
{
    const QByteArray mode = qgetenv("VELUNT_FIRST_FRAME");
    if (mode.isEmpty() || !window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [connection, exitAfter = mode == "exit"] {
            QObject::disconnect(*connection);
            rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            const double cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            std::fprintf(stderr, "first frame: cpu %.1f ms\n", cpuMs);
            std::fflush(stderr);
            if (exitAfter)
                QCoreApplication::exit(0);
        });
}
