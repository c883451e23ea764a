#include "app/views/fonts.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeluntPlugin)

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // widgets for the native file dialogs
    QApplication::setApplicationName(QStringLiteral("Velunt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velunt"));
    QApplication::setOrganizationName(QStringLiteral("Velunt"));
    loadVeluntFonts();
    // The soft views are drawn by hand; Material gives the remaining controls a
    // matching base (its colours follow the palette, see VeluntApp.qml).
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Main.qml")));
    return app.exec();
}
