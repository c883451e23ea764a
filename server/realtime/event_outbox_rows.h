#pragma once

#include "storage/area_schema.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <string>

class Database;

// The bounds of the event outbox.
namespace OutboxLimits {
// Attempts before an event counts as failed; the wait after attempt n is
// 2^n seconds, at most a minute.
constexpr int maxAttempts = 5;
// Events older than this are not replayed after a restart, and call signals
// and typing-like events never are.
constexpr qint64 replayAgeSeconds = 60;
// Delivered and expired rows are kept this long for the console, failed ones
// longer; beyond maxKeptRows the oldest finished rows go first.
constexpr qint64 keepDeliveredSeconds = 120;
constexpr qint64 keepFailedSeconds = 24 * 3600;
constexpr int maxKeptRows = 20000;
// One event's JSON text; the largest the server makes (a call signal) is
// about 65 KiB.
constexpr qsizetype maxPayloadBytes = 128 * 1024;
// Events the summary lists, and events one claim takes.
constexpr int recentEvents = 20;
constexpr int claimBatch = 200;
} // namespace OutboxLimits

// An event taken for delivery.
struct OutboxRow
{
    qint64 seq = 0; // the row's own number, in the order written
    QString channel;
    std::string text;
    qint64 createdAt = 0;
};

// How one delivery of an event ended; error empty when every socket wrote it.
struct DeliveryResult
{
    qint64 seq = 0;
    QString lockToken;
    QString error;
    QSet<quint64> wroteTo; // the sockets that wrote it
};

// Whether an event is worth sending to a client that connects later: not a
// call signal or a typing-like event (an old ring must not ring).
bool isReplayable(const QString &eventType);

// The table "event_outbox": one row per event announced on a channel, with its
// status ("pending", "delayed", "locked", "failed", "delivered", "expired"),
// attempts and lock. A row is locked while a deliverer holds it; its
// lock_token tells that hold from a later one, so a late answer of a released
// hold changes nothing.
class EventOutboxRows
{
public:
    explicit EventOutboxRows(const Database &database);

    // Stores an event held (locked) by its first delivery, in the caller's
    // writes; answers its seq.
    qint64 insertLocked(const QString &id, const QString &channel, const QString &type,
        const QByteArray &text, const QString &lockedBy, const QString &lockToken) const;
    // Delivered, or a failed attempt: delayed with its backoff, failed after the last.
    void settle(const QList<DeliveryResult> &results) const;
    bool anyDue() const;
    // Locks the due rows (pending, or delayed whose time came), oldest first;
    // call signals and typing-like events past the replay age expire instead.
    QList<OutboxRow> claimDue(const QString &lockedBy, const QString &lockToken) const;

    // At start, what an earlier run left undelivered: expired when it is not
    // replayable or too old, otherwise locked for replay; answers those, at most
    // maxRows.
    QList<OutboxRow> takeOverForReplay(
        const QString &lockedBy, const QString &lockToken, int maxRows) const;
    // The replay's rows past the replay age that no socket took expire.
    void expireReplay(const QString &lockToken) const;
    void prune() const;

    // The console's view and its three actions; each answers the rows changed.
    QJsonObject summary() const;
    qint64 releaseStale(qint64 olderThanSeconds) const;
    qint64 wakeDelayed(int limit, bool resetAttempts) const;
    qint64 retryFailed(int limit, bool resetAttempts) const;

private:
    const Database &m_database;
};

// The outbox's table, one step per change.
AreaSchema eventOutboxSchema();
