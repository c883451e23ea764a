#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Gives the memory that drawing freed back to the system once the window has
// drawn nothing for a few seconds: compiling shaders, decoding pictures and
// painting textures leave large freed blocks that the allocator would
// otherwise keep for the life of the process. Header-only so that a benchmark
// that builds the app's window in its own process behaves as the app does.
inline void releaseFreedMemoryWhenIdle(QQuickWindow *window)
{
#if defined(__GLIBC__)
    if (!window)
        return;
    auto *quiet = new QTimer(window);
    quiet->setSingleShot(true);
    quiet->setInterval(3000);
    QObject::connect(quiet, &QTimer::timeout, [] { malloc_trim(0); });
    // Every frame starts the wait again, so nothing interrupts a scroll or an
    // animation.
    QObject::connect(window, &QQuickWindow::frameSwapped, quiet, qOverload<>(&QTimer::start),
        Qt::QueuedConnection);
#else
    Q_UNUSED(window);
#endif
}
