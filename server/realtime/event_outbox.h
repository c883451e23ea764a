#pragma once

#include "engine/delivery_ticket.h"
#include "realtime/event_outbox_rows.h"
#include "realtime/event_replay.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Database;
class EventHub;

// The way every event reaches the channels, "user:<id>" and "chat:<id>": an
// event is written to the outbox table in the same transaction as the change
// it announces, each with an "event_id" so a client can tell a repeat. Once
// that transaction commits, the announcing thread hands it to the sockets open
// on its channel (in commit order); the event is delivered when every one of
// them wrote it to its client (none open: delivered at once). One a socket
// dropped unwritten (the client fell behind and was cut off, went away) is
// delivered again, after a backoff, to the sockets open then that did not
// write it, and fails after OutboxLimits::maxAttempts. The deliverer thread
// settles these answers, retries what is due and prunes the table.
//
// At least once, across a crash too: what an earlier run left undelivered is
// replayed, at start, to every socket that joins its channel while the event
// is younger than OutboxLimits::replayAgeSeconds (clients reconnect within
// seconds); after that it expires. Call signals and typing-like events are
// never replayed, whatever their age.
class EventOutbox
{
public:
    EventOutbox(const Database &database, EventHub &hub);
    ~EventOutbox();
    EventOutbox(const EventOutbox &) = delete;
    EventOutbox &operator=(const EventOutbox &) = delete;

    // Takes over what an earlier run left, then starts the deliverer. Before
    // any event is announced and any socket joins.
    void start();
    void stop();

    // Writes the event for the channel in the calling thread's writes; it goes
    // out once they commit. The event's own members are kept as they are.
    void announce(const QString &channel, QJsonObject event);
    // Wakes the deliverer: rows were returned to delivery.
    void nudge();

    const EventOutboxRows &rows() const { return m_rows; }

    // Test mode only: every delivery on the channel fails, or is held (its
    // rows stay locked, as if its deliverer hung, until released), or neither.
    enum class Fault { None, Fail, Hold };
    void setFault(const QString &channel, Fault fault);

private:
    void handOver(const QList<OutboxRow> &rows, const QString &lockToken,
        const QHash<qint64, QSet<quint64>> &skip = {});
    void rememberWhoWrote(const QList<DeliveryResult> &results);
    DeliveryTicketPtr ticketFor(qint64 seq, const QString &lockToken);
    void settleLater(DeliveryResult result);
    bool faulted(const QString &channel, const DeliveryTicketPtr &ticket);
    QString newLockToken();
    void run();
    // Retries what is due, forgets replays past their age, prunes now and then.
    void step();

    const Database &m_database;
    EventHub &m_hub;
    EventOutboxRows m_rows;
    EventReplay m_replay;
    // Who holds a lock, as the console shows it, and this run's part of every token.
    QString m_run;
    QString m_replayToken;
    std::atomic<quint64> m_tokens { 0 };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<DeliveryResult> m_results;
    bool m_nudged = false;
    bool m_stopping = false;
    std::thread m_deliverer;
    qint64 m_lastPrune = 0;
    // The deliverer's own: for each row awaiting a retry, the sockets that
    // wrote it already.
    QHash<qint64, QSet<quint64>> m_wroteTo;

    std::mutex m_faultMutex;
    QHash<QString, Fault> m_faults;
    QHash<QString, std::vector<DeliveryTicketPtr>> m_held;
};
