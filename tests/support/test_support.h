#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

// Runs a coroutine to completion on a local event loop and returns its result;
// fails the test with a timeout instead of hanging.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20));
void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Spins the event loop until condition holds or the timeout passes.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A free TCP port on 127.0.0.1.
quint16 freeLoopbackPort();

#include "support/test_support_impl.h"
