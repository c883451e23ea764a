#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeluntPlugin)

namespace {

// The app carries its own fonts, so it looks the same on every machine.
void loadEmbeddedFonts()
{
    for (const char *file : {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf", "Comfortaa-Light.ttf",
                             "MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
    QApplication::setFont(QFont(QStringLiteral("Comfortaa")));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // widgets for the native file dialogs
    QApplication::setApplicationName(QStringLiteral("Velunt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velunt"));
    QApplication::setOrganizationName(QStringLiteral("Velunt"));
    loadEmbeddedFonts();

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Main.qml")));
    return app.exec();
}
