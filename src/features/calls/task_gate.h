#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>

// A one-time event that coroutines wait for: the end of a task others share
// (a peer being created, the camera being opened) or of the previous task in
// a queue. A gate finished with an error hands that error to every waiter.
class TaskGate : public QObject
{
    Q_OBJECT

public:
    bool done() const { return m_done; }
    void finish(std::exception_ptr error = nullptr)
    {
        m_done = true;
        m_error = error;
        Q_EMIT finished();
    }

    // Resumes once the gate is finished (at once when it is); rethrows its error.
    static QCoro::Task<> wait(std::shared_ptr<TaskGate> gate)
    {
        if (!gate->m_done)
            co_await qCoro(gate.get(), &TaskGate::finished);
        if (gate->m_error)
            std::rethrow_exception(gate->m_error);
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::exception_ptr m_error;
};
