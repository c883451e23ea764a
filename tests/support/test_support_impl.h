/*
 * Drives a coroutine from plain code: capture() puts its value or exception into locals of runTask
 * and quits the nested event loop, after which runTask returns or rethrows.
 */
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>

namespace VeluntTestDetail {
[[noreturn]] void failTimeout();

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error,
                      bool &done, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace VeluntTestDetail

template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto running = VeluntTestDetail::capture(std::move(task), result, error, done, loop);
    // A task that did not suspend is done already; its quit() came before exec() and would not end
    // a loop started now.
    if (!done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        VeluntTestDetail::failTimeout();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
