#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs work on Qt's global thread pool and resumes the awaiting coroutine on
// its own thread with the result, or with the exception the work threw. For
// decoding large answers without stalling the UI thread; the work must only
// touch what it captured by value.
template <typename Work> QCoro::Task<std::invoke_result_t<Work &>> offThread(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// Lets go of a value on the thread pool: a large list whose records were the
// last references to their texts costs a noticeable time to free.
template <typename Value> void releaseOffThread(Value value)
{
    QThreadPool::globalInstance()->start(
        [value = std::move(value)]() mutable { const Value released = std::move(value); });
}
