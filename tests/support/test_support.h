#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDir>
#include <QString>

#include <chrono>
#include <functional>

// Runs a coroutine to completion on a local event loop and returns its result;
// fails the test with a timeout instead of hanging.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20));
void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Spins the event loop until condition holds or the timeout passes.
bool waitUntil(const std::function<bool()> &condition,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A free TCP port on 127.0.0.1.
quint16 freeLoopbackPort();

// Writes bytes to a new file of that name in folder and answers its path; a
// file that cannot be written ends the test run.
QString writeFile(const QDir &folder, const QString &name, const QByteArray &bytes);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);

#include "support/test_support_impl.h"
