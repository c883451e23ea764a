#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Gives back what screens that are gone for good leave behind: the script
// objects nothing reaches any more, the compiled components no view uses
// (each holds its types, bindings and cached texts) and the allocator's freed
// blocks, and what the window's renderer keeps for drawing they did
// (pipelines, shaders, glyph caches, textures). The entry screens (onboarding, sign-in, profile
// set-up) are seen once, so the app calls release() after the last of them has gone.
class UnusedMemory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void release(QQuickWindow *window);
};
