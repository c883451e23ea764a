#include "unused_memory.h"

#include <QQmlEngine>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void UnusedMemory::release(QQuickWindow *window)
{
    // What the next frames need again is made again; a screen drawn once
    // does not keep its own for the life of the process.
    if (window)
        window->releaseResources();
    if (QQmlEngine *engine = qmlEngine(this)) {
        // Collected first: the script objects of the gone screens still hold
        // their components.
        engine->collectGarbage();
        engine->trimComponentCache();
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
