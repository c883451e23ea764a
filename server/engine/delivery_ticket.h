#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// One event on its way to the sockets of a channel. Each socket holds the
// ticket until the event is written to its client (and says which socket it
// is), or reports why it never will be; once the last holder lets go, done
// runs with the first reason given (empty when every socket wrote it, or when
// there was no socket) and the sockets that wrote it. It runs on whichever
// thread let go last, so it must be quick.
class DeliveryTicket
{
public:
    using Done = std::function<void(const QString &error, const QSet<quint64> &wroteTo)>;

    explicit DeliveryTicket(Done done)
        : m_done(std::move(done))
    { }
    ~DeliveryTicket()
    {
        if (m_done)
            m_done(m_error, m_wroteTo);
    }
    DeliveryTicket(const DeliveryTicket &) = delete;
    DeliveryTicket &operator=(const DeliveryTicket &) = delete;

    void fail(const QString &reason)
    {
        const std::lock_guard lock(m_mutex);
        if (m_error.isEmpty())
            m_error = reason;
    }
    void wrote(quint64 socketId)
    {
        const std::lock_guard lock(m_mutex);
        m_wroteTo.insert(socketId);
    }
    // Nothing is reported when the ticket goes: the event stays where it is.
    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_done = nullptr;
    }

private:
    std::mutex m_mutex;
    QString m_error;
    QSet<quint64> m_wroteTo;
    Done m_done;
};

using DeliveryTicketPtr = std::shared_ptr<DeliveryTicket>;
