#pragma once

#include "app/velunt_state.h"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <memory>

// For start-up measurements: with VELUNT_FILES_SHOWN set, the first frame that
// draws the cloud files of the service (not the samples shown before the first
// content refresh) prints the process's CPU time so far and the number of
// files to standard error ("files shown: cpu <ms> ms, <n> files"). Drawn
// means: the app has replaced the splash, and the tile of the list's first
// file is visible inside the window when the frame's scene is taken; the line
// is printed once that frame is on screen.
namespace files_shown_probe {

// Whether item and every item above it are drawn at all.
inline bool drawn(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

inline QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The scene as it stands now shows the first of the files.
inline bool firstFileShown(QQuickWindow *window, const VeluntState &state)
{
    const FileListModel &files = state.files()->files();
    const auto *app = window->findChild<QObject *>(QStringLiteral("app"));
    const QVariant appItem = app ? app->property("item") : QVariant();
    const auto *shownApp = appItem.value<QObject *>();
    if (files.isEmpty() || !files.at(0).hasId() || !shownApp
        || !shownApp->property("screenShown").toBool())
        return false;
    QQuickItem *grid = findNamed(window->contentItem(), QStringLiteral("fileGrid"));
    const QQuickItem *tile = findNamed(grid, QStringLiteral("fileTile_") + files.at(0).name);
    if (!tile || !drawn(tile) || tile->width() <= 0 || tile->height() <= 0)
        return false;
    const QRectF inWindow = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
    return inWindow.intersects(QRectF(0, 0, window->width(), window->height()));
}

inline double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// What the frames of the window have seen: set on the GUI thread before a
// frame's scene is taken, read where it is taken and swapped (the render
// thread, or the GUI thread with the basic render loop).
struct Progress
{
    std::atomic<bool> armed = false; // the next frame to be taken shows the files
    std::atomic<bool> taken = false; // such a frame was taken
    std::atomic<bool> reported = false;
    std::atomic<int> files = 0;
};

} // namespace files_shown_probe

inline void reportFilesShown(QQuickWindow *window)
{
    using namespace files_shown_probe;
    if (qEnvironmentVariableIsEmpty("VELUNT_FILES_SHOWN") || !window)
        return;
    auto *state = window->findChild<VeluntState *>();
    if (!state)
        return;
    auto progress = std::make_shared<Progress>();
    // After the frame's polish, just before its scene is taken: nothing changes
    // the items between here and the sync.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [window, state, progress] {
        if (progress->armed || !firstFileShown(window, *state))
            return;
        progress->files = int(state->files()->files().size());
        progress->armed = true;
    });
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [progress] {
            if (progress->armed)
                progress->taken = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [progress] {
            if (!progress->taken || progress->reported.exchange(true))
                return;
            std::fprintf(stderr, "files shown: cpu %.1f ms, %d files\n", cpuMilliseconds(),
                progress->files.load());
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}
