#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// The app carries its own fonts, so it looks the same on every machine.
void loadVeluntFonts()
{
    for (const char *file : { "Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf", "Comfortaa-Light.ttf",
             "Merriweather-Regular.ttf", "Merriweather-Bold.ttf", "MaterialIcons-Regular.ttf" })
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
    QGuiApplication::setFont(QFont(QStringLiteral("Comfortaa")));
}
