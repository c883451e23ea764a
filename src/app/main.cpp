#include "app/files_shown_probe.h"
#include "app/first_frame_probe.h"
#include "app/idle_memory.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"

#include <QApplication>
#include <QtGlobal>

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <cstdio>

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
