#include "app/files_shown_probe.h"
#include "app/first_frame_probe.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"

#include <QApplication>
#include <QtGlobal>

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The client writes no log: routine notices of the toolkit (a refused WebSocket
// while the server is away, say) are dropped; only failures that stop the app
// reach standard error.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Whoever asks Qt for diagnostics (logging rules, scene graph information and
// render timing) gets them: the quiet default is for everyone else.
bool diagnosticsRequested()
{
    return !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")
        || !qEnvironmentVariableIsEmpty("QT_LOGGING_CONF")
        || !qEnvironmentVariableIsEmpty("QSG_INFO");
}

// Gives the memory that drawing freed back to the system once the window has
// drawn nothing for a few seconds: compiling shaders, decoding pictures and
// painting textures leave large freed blocks that the allocator would
// otherwise keep for the life of the process.
void releaseFreedMemoryWhenIdle(QQuickWindow *window)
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

} // namespace

int main(int argc, char **argv)
{
    if (!diagnosticsRequested())
        qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv); // widgets for the native file dialogs
    QApplication::setApplicationName(QStringLiteral("Velunt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velunt"));
    QApplication::setOrganizationName(QStringLiteral("Velunt"));
    loadVeluntFonts();
    // The soft views are drawn by hand; Material gives the remaining controls a
    // matching base (its colours follow the palette, see VeluntApp.qml).
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    useVeluntModules(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        reportFirstFrame(window);
        reportFilesShown(window);
        releaseFreedMemoryWhenIdle(window);
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Main.qml")));
    return app.exec();
}
