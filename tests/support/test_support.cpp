/*
 * Lets plain test code wait for asynchronous work by processing events on the calling thread, and
 * adds small port and file helpers.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace VeluntTestDetail {
void failTimeout()
{
    // The coroutine still refers to the caller's frame, so the test cannot go on.
    std::fputs("FAIL: a coroutine did not finish in time\n", stderr);
    std::abort();
}

struct Unit
{
};

// std::optional cannot hold void, so a void task is given a Unit value and the template runTask
// serves both kinds.
QCoro::Task<Unit> asUnit(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return Unit {};
}
} // namespace VeluntTestDetail

void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout)
{
    runTask(VeluntTestDetail::asUnit(std::move(task)), timeout);
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // Tested after the condition, so a condition that already holds succeeds even with a zero
        // timeout.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose; the probe gives the port up when it is destroyed on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString writeFile(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return file.fileName();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
