#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>
#include <type_traits>

namespace detail {

// An awaitable that never resumes the coroutine that awaits it.
struct NeverResume
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept { }
    void await_resume() const noexcept { }
};

} // namespace detail

// Every wait of an object's coroutine on something outside it (a request, a
// dialog, work on another thread) goes through this: the task's result or
// error comes back only while owner lives. Once owner is destroyed the
// coroutine is never resumed, so nothing after the wait runs against freed
// members; its frame stays with whoever holds its task.
template <typename T> QCoro::Task<T> whileAlive(const QObject *owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> alive(owner);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result = true;
        } else {
            result = co_await std::move(task);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_await detail::NeverResume {};
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}
