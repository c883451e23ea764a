#include "support/qml_warning_guard.h"

#include <QMutex>
#include <QtGlobal>

namespace {
QMutex mutex;
QStringList collected;
QtMessageHandler previous = nullptr;

// Warnings of the QML engine and of our views: binding and type errors, missing
// properties, failed component loads. Transport warnings Qt prints on its own
// (a refused WebSocket, say) are not the views' business.
bool fromQml(const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    const QLatin1String file(context.file ? context.file : "");
    return category == QLatin1String("qml") || category == QLatin1String("js")
        || category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick"))
        || file.endsWith(QLatin1String(".qml")) || message.contains(QLatin1String(".qml:"))
        || message.startsWith(QLatin1String("qrc:/"));
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml(context, message)) {
        QMutexLocker lock(&mutex);
        collected.append(message);
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

QmlWarningGuard::QmlWarningGuard()
{
    QMutexLocker lock(&mutex);
    collected.clear();
    previous = qInstallMessageHandler(collect);
}

QmlWarningGuard::~QmlWarningGuard()
{
    qInstallMessageHandler(previous);
}

QStringList QmlWarningGuard::warnings() const
{
    QMutexLocker lock(&mutex);
    return collected;
}
