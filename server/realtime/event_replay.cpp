/*
 * Keeps undelivered events per channel and hands them to joining sockets until each entry's
 * deadline passes. load() fills the map, replayTo() reads it without removing anything, and
 * forgetExpired() drops entries and then emptied channels, which lets isEmpty() test the map
 * alone. One mutex guards the map throughout.
 */
#include "realtime/event_replay.h"

#include "engine/event_socket.h"
#include "storage/database.h"

void EventReplay::load(const QList<OutboxRow> &rows)
{
    const std::lock_guard lock(m_mutex);
    std::size_t bytes = 0;
    int events = 0;
    for (const OutboxRow &row : rows) {
        bytes += row.text.size();
        // The row that crosses a bound is dropped together with all rows after it, even smaller
        // ones that would fit.
        if (++events > maxEvents || bytes > maxBytes)
            break;
        m_byChannel[row.channel].append(
            { row.seq, row.text, row.createdAt + OutboxLimits::replayAgeSeconds });
    }
}

void EventReplay::replayTo(const QString &channel, EventSocket &socket, const TicketFor &ticketFor)
{
    QList<Entry> entries;
    {
        const std::lock_guard lock(m_mutex);
        // Copied so that neither send() nor ticketFor() runs under the mutex.
        entries = m_byChannel.value(channel);
    }
    const qint64 now = nowSeconds();
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.until > now)
            socket.send(entry.text, ticketFor(entry.seq));
    }
}

bool EventReplay::forgetExpired(qint64 now)
{
    const std::lock_guard lock(m_mutex);
    bool forgot = false;
    for (auto channel = m_byChannel.begin(); channel != m_byChannel.end();) {
        forgot |= channel->removeIf([now](const Entry &entry) { return entry.until <= now; }) > 0;
        channel = channel->isEmpty() ? m_byChannel.erase(channel) : std::next(channel);
    }
    return forgot;
}

bool EventReplay::isEmpty() const
{
    const std::lock_guard lock(m_mutex);
    return m_byChannel.isEmpty();
}
