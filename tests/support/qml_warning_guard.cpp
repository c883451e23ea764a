#include "support/qml_warning_guard.h"

#include <QMutex>
#include <QtGlobal>

namespace {
QMutex mutex;
QStringList collected;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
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
