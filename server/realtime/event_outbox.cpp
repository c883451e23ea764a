#include "realtime/event_outbox.h"

#include "engine/secrets.h"
#include "realtime/event_hub.h"
#include "storage/database.h"

#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// How often the deliverer settles the sockets' answers and looks for due rows
// (sooner when woken), and how often it prunes. Settling in batches keeps its
// turns at the write lock few, so requests rarely wait behind it.
constexpr auto settleEvery = 100ms;
constexpr qint64 pruneEverySeconds = 5;
// Held deliveries (test mode) kept per channel; beyond it they fail.
constexpr std::size_t maxHeldPerChannel = 10000;
// Answers of the sockets not yet settled (about 150 bytes each). Should the
// deliverer fall this far behind, further answers are let go: their rows stay
// locked until the console releases them or a restart replays them.
constexpr qsizetype maxUnsettled = 100000;
// Failed deliveries whose sockets that did write them are remembered; beyond
// it, a retry may reach a socket twice (its client drops the repeat).
constexpr qsizetype maxRememberedRetries = 10000;

} // namespace

EventOutbox::EventOutbox(const Database &database, EventHub &hub)
    : m_database(database)
    , m_hub(hub)
    , m_rows(database)
    , m_run(QStringLiteral("run-") + Secrets::newId().left(8))
{ }

EventOutbox::~EventOutbox()
{
    stop();
}

void EventOutbox::start()
{
    m_replayToken = newLockToken();
    m_replay.load(m_rows.takeOverForReplay(
        m_run + QStringLiteral("/replay"), m_replayToken, EventReplay::maxEvents));
    m_hub.setJoinListener([this](const QString &key, EventSocket &socket) {
        m_replay.replayTo(key, socket, [this](qint64 seq) {
            // A socket that could not take a replayed event is not retried:
            // the event waits for the next socket to join.
            return std::make_shared<DeliveryTicket>(
                [this, seq, token = m_replayToken](const QString &error, const QSet<quint64> &) {
                    if (error.isEmpty())
                        settleLater({ seq, token, {}, {} });
                });
        });
    });
    m_deliverer = std::thread([this] { run(); });
}

void EventOutbox::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_deliverer.joinable())
        m_deliverer.join();
}

void EventOutbox::announce(const QString &channel, QJsonObject event)
{
    const QString id = Secrets::newId();
    event.insert(QStringLiteral("event_id"), id);
    const QByteArray text = QJsonDocument(event).toJson(QJsonDocument::Compact);
    if (text.size() > OutboxLimits::maxPayloadBytes)
        throw std::length_error("an event larger than the outbox takes");
    const QString token = newLockToken();
    const qint64 seq
        = m_rows.insertLocked(id, channel, event.value(QStringLiteral("type")).toString(), text,
            m_run + QStringLiteral("/inline"), token);
    const OutboxRow row { seq, channel, text.toStdString(), nowSeconds() };
    m_database.afterCommit([this, row, token] { handOver({ row }, token); });
}

void EventOutbox::nudge()
{
    {
        const std::lock_guard lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_one();
}

void EventOutbox::setFault(const QString &channel, Fault fault)
{
    const std::lock_guard lock(m_faultMutex);
    if (fault != Fault::None) {
        m_faults.insert(channel, fault);
        return;
    }
    m_faults.remove(channel);
    // Their rows stay locked, as a hung deliverer leaves them.
    for (const DeliveryTicketPtr &ticket : m_held.take(channel))
        ticket->forget();
}

void EventOutbox::handOver(const QList<OutboxRow> &rows, const QString &lockToken,
    const QHash<qint64, QSet<quint64>> &skip)
{
    for (const OutboxRow &row : rows) {
        const DeliveryTicketPtr ticket = ticketFor(row.seq, lockToken);
        if (!faulted(row.channel, ticket))
            m_hub.deliver(row.channel, row.text, ticket, skip.value(row.seq));
    }
}

DeliveryTicketPtr EventOutbox::ticketFor(qint64 seq, const QString &lockToken)
{
    return std::make_shared<DeliveryTicket>(
        [this, seq, lockToken](const QString &error, const QSet<quint64> &wroteTo) {
            settleLater({ seq, lockToken, error, wroteTo });
        });
}

void EventOutbox::settleLater(DeliveryResult result)
{
    const std::lock_guard lock(m_mutex);
    if (m_results.size() < maxUnsettled)
        m_results.append(std::move(result));
}

bool EventOutbox::faulted(const QString &channel, const DeliveryTicketPtr &ticket)
{
    const std::lock_guard lock(m_faultMutex);
    const Fault fault = m_faults.value(channel, Fault::None);
    if (fault == Fault::None)
        return false;
    std::vector<DeliveryTicketPtr> &held = m_held[channel];
    if (fault == Fault::Hold && held.size() < maxHeldPerChannel)
        held.push_back(ticket);
    else
        ticket->fail(QStringLiteral("delivery fault set for tests"));
    return true;
}

// A failed delivery is retried to the sockets that did not write it; the ones
// that did would only get it twice.
void EventOutbox::rememberWhoWrote(const QList<DeliveryResult> &results)
{
    for (const DeliveryResult &result : results) {
        if (result.error.isEmpty()) {
            m_wroteTo.remove(result.seq);
        } else if (m_wroteTo.contains(result.seq) || m_wroteTo.size() < maxRememberedRetries) {
            m_wroteTo[result.seq] += result.wroteTo;
        }
    }
}

QString EventOutbox::newLockToken()
{
    return m_run + QLatin1Char('-') + QString::number(++m_tokens);
}

void EventOutbox::run()
{
    for (;;) {
        QList<DeliveryResult> results;
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, settleEvery, [this] { return m_stopping || m_nudged; });
            results.swap(m_results);
            m_nudged = false;
            stopping = m_stopping;
        }
        try {
            if (!results.isEmpty()) {
                m_rows.settle(results);
                rememberWhoWrote(results);
            }
            if (!stopping)
                step();
        } catch (const std::exception &failure) {
            // What was not settled stays locked; the console releases it.
            std::fprintf(stderr, "velunt-devserver: event outbox: %s\n", failure.what());
        }
        if (stopping)
            break;
    }
    m_database.closeThreadConnection();
}

void EventOutbox::step()
{
    if (m_rows.anyDue()) {
        const QString token = newLockToken();
        handOver(m_rows.claimDue(m_run + QStringLiteral("/deliverer"), token), token, m_wroteTo);
    }
    const qint64 now = nowSeconds();
    m_replay.forgetExpired(now);
    if (now - m_lastPrune < pruneEverySeconds)
        return;
    m_lastPrune = now;
    m_rows.expireReplay(m_replayToken);
    m_rows.prune();
}
