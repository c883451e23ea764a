#pragma once

// Imports the plugin of every QML module of the views (a list the build writes).
#include "velunt_qml_plugins.h"

#include <QQmlEngine>

// The views' QML modules (Velunt.Core, Velunt.Controls, one per area, and
// Velunt) are resources of the program under this import path; every engine
// that shows a view is given it.
inline void useVeluntModules(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}
