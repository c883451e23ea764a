// The floor the client's launch is measured against: the smallest Qt Quick
// app of the same Qt, showing one window of the client's size with a text.
#include "app/first_frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
        [](QObject *root) { reportFirstFrame(qobject_cast<QQuickWindow *>(root)); });
    engine.loadData(R"(
import QtQuick
Window {
    width: 1280; height: 800; visible: true; title: "Floor"
    color: "#f4f6ff"
    Text { anchors.centerIn: parent; text: "Welcome"; font.pixelSize: 32 }
}
)");
    return app.exec();
}
