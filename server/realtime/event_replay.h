#pragma once

#include "engine/delivery_ticket.h"
#include "realtime/event_outbox_rows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <string>

class EventSocket;

// What an earlier run left undelivered, kept in memory for the sockets that
// join its channels after the restart: each event goes to every socket that
// joins its channel until the event is OutboxLimits::replayAgeSeconds old.
// Bounded in events and bytes; what does not fit is not replayed.
class EventReplay
{
public:
    static constexpr int maxEvents = 10000;
    static constexpr std::size_t maxBytes = 16 * 1024 * 1024;

    using TicketFor = std::function<DeliveryTicketPtr(qint64 seq)>;

    void load(const QList<OutboxRow> &rows);
    // Sends the channel's events to a socket that just joined it.
    void replayTo(const QString &channel, EventSocket &socket, const TicketFor &ticketFor);
    // Forgets the events past the replay age; true when some were forgotten.
    bool forgetExpired(qint64 now);
    bool isEmpty() const;

private:
    struct Entry
    {
        qint64 seq = 0;
        std::string text;
        qint64 until = 0;
    };

    mutable std::mutex m_mutex;
    QHash<QString, QList<Entry>> m_byChannel;
};
