/*
 * Holds the SQL that moves an event's row through its states, from locked on insert to delivered,
 * failed or expired, with delayed and pending as the waits between tries. A delivery owns a row
 * through its lock token: insertLocked(), claimDue() and takeOverForReplay() set one, and settle()
 * changes only rows that still carry it. So an answer that comes after a release or a newer claim
 * finds nothing to update. Rows that reached an end stay for a while until prune() deletes them.
 */
#include "realtime/event_outbox_rows.h"

#include "storage/database.h"

#include <QSqlError>

namespace {

const QString unfinished = QStringLiteral("status IN ('pending', 'delayed', 'locked')");
// Carries one placeholder, for updated_at, so a statement that splices it in must bind the time at
// that position, after the values of its own earlier columns.
const QString releasedLock
    = QStringLiteral("locked_by = NULL, locked_at = NULL, lock_token = NULL, updated_at = ?");

// Reads back what an UPDATE just locked, found by its token; the seq order keeps events going out
// in the order they were written.
QList<OutboxRow> heldRows(const Database &database, const QString &lockToken, int maxRows)
{
    QSqlQuery query
        = database.exec(QStringLiteral("SELECT seq, channel, payload, created_at FROM event_outbox"
                                       " WHERE lock_token = ? ORDER BY seq LIMIT ?"),
            { lockToken, maxRows });
    QList<OutboxRow> rows;
    while (query.next())
        rows.append({ query.value(0).toLongLong(), query.value(1).toString(),
            query.value(2).toString().toStdString(), query.value(3).toLongLong() });
    return rows;
}

} // namespace

bool isReplayable(const QString &eventType)
{
    return !eventType.startsWith(QLatin1String("call."))
        && !eventType.startsWith(QLatin1String("typing."));
}

EventOutboxRows::EventOutboxRows(const Database &database)
    : m_database(database)
{ }

// The row starts locked with attempts at 1 because the announcing thread makes the first try
// itself; a pending row could be claimed by the deliverer at the same time.
qint64 EventOutboxRows::insertLocked(const QString &id, const QString &channel, const QString &type,
    const QByteArray &text, const QString &lockedBy, const QString &lockToken) const
{
    const qint64 now = nowSeconds();
    return m_database
        .exec(QStringLiteral("INSERT INTO event_outbox (id, channel, event_type, payload,"
                             " ephemeral, status, attempts, max_attempts, locked_by,"
                             " locked_at, lock_token, next_attempt_at, created_at,"
                             " updated_at) VALUES (?, ?, ?, ?, ?, 'locked', 1, ?, ?, ?, ?,"
                             " ?, ?, ?)"),
            { id, channel, type, QString::fromUtf8(text), isReplayable(type) ? 0 : 1,
                OutboxLimits::maxAttempts, lockedBy, now, lockToken, now, now, now })
        .lastInsertId()
        .toLongLong();
}

// Prepared once for a whole batch: the deliverer holds the write lock, and
// so keeps requests waiting, for as short a time as it can.
void EventOutboxRows::settle(const QList<DeliveryResult> &results) const
{
    const qint64 now = nowSeconds();
    Transaction transaction(m_database);
    QSqlQuery delivered(m_database.connection());
    QSqlQuery retried(m_database.connection());
    // The attempts column already counts the try being settled, so the first failure waits 1 << 1
    // = 2 seconds, the next 4, up to the cap of 60 from the sixth on. Once attempts has reached
    // max_attempts the row fails instead.
    const bool prepared
        = delivered.prepare(QStringLiteral("UPDATE event_outbox SET"
                                           " status = 'delivered', delivered_at = ?, ")
              + releasedLock + QStringLiteral(" WHERE seq = ? AND lock_token = ?"))
        && retried.prepare(
            QStringLiteral("UPDATE event_outbox SET status = CASE WHEN attempts >= max_attempts"
                           " THEN 'failed' ELSE 'delayed' END,"
                           " next_attempt_at = ? + MIN(60, 1 << attempts), last_error = ?, ")
            + releasedLock + QStringLiteral(" WHERE seq = ? AND lock_token = ?"));
    if (!prepared)
        throw DatabaseError(delivered.lastError().text().toStdString());
    for (const DeliveryResult &result : results) {
        const QVariantList values = result.error.isEmpty()
            ? QVariantList { now, now, result.seq, result.lockToken }
            : QVariantList { now, result.error.left(500), now, result.seq, result.lockToken };
        QSqlQuery &query = result.error.isEmpty() ? delivered : retried;
        for (qsizetype n = 0; n < values.size(); ++n)
            query.bindValue(int(n), values[n]);
        // Several sockets may answer for the same replayed row; the first success clears the
        // token, and later answers match no row, which is not an error.
        if (!query.exec())
            throw DatabaseError(query.lastError().text().toStdString());
    }
    transaction.commit();
}

// A plain read, so an idle turn of the deliverer opens no claim transaction. The status list
// matches the one in the event_outbox_due index, which SQLite needs to see before it can use that
// partial index.
bool EventOutboxRows::anyDue() const
{
    return m_database.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM event_outbox WHERE"
                                            " status IN ('pending', 'delayed')"
                                            " AND next_attempt_at <= ?)"),
               { nowSeconds() })
        != 0;
}

QList<OutboxRow> EventOutboxRows::claimDue(const QString &lockedBy, const QString &lockToken) const
{
    const qint64 now = nowSeconds();
    Transaction transaction(m_database);
    // Expiring comes first so that an old call or typing event is not picked by the claim below.
    // Pending and delayed rows hold no lock, so there is none to clear.
    m_database.exec(QStringLiteral("UPDATE event_outbox SET status = 'expired', last_error = ?,"
                                   " updated_at = ? WHERE status IN ('pending', 'delayed')"
                                   " AND ephemeral = 1 AND created_at <= ?"),
        { QStringLiteral("too old to deliver"), now, now - OutboxLimits::replayAgeSeconds });
    // Locks at most one batch, lowest seq first; the rest stays due for a later turn. The try is
    // counted here, before its outcome is known.
    m_database.exec(
        QStringLiteral("UPDATE event_outbox SET status = 'locked', locked_by = ?, locked_at = ?,"
                       " lock_token = ?, attempts = attempts + 1, updated_at = ? WHERE seq IN"
                       " (SELECT seq FROM event_outbox WHERE status IN ('pending', 'delayed')"
                       " AND next_attempt_at <= ? ORDER BY seq LIMIT ?)"),
        { lockedBy, now, lockToken, now, now, OutboxLimits::claimBatch });
    QList<OutboxRow> rows = heldRows(m_database, lockToken, OutboxLimits::claimBatch);
    transaction.commit();
    return rows;
}

// Treats locked rows as abandoned too, so it must run before this run locks any of its own. The
// backoff is ignored: a delayed row is taken at once. Rows beyond maxRows are locked but not
// returned, and wait for expireReplay().
QList<OutboxRow> EventOutboxRows::takeOverForReplay(
    const QString &lockedBy, const QString &lockToken, int maxRows) const
{
    const qint64 now = nowSeconds();
    Transaction transaction(m_database);
    m_database.exec(QStringLiteral("UPDATE event_outbox SET status = 'expired', last_error = ?, ")
            + releasedLock + QStringLiteral(" WHERE ") + unfinished
            + QStringLiteral(" AND (ephemeral = 1 OR created_at <= ?)"),
        { QStringLiteral("not replayed after a restart"), now,
            now - OutboxLimits::replayAgeSeconds });
    m_database.exec(
        QStringLiteral("UPDATE event_outbox SET status = 'locked', locked_by = ?, locked_at = ?,"
                       " lock_token = ?, attempts = attempts + 1, updated_at = ? WHERE ")
            + unfinished,
        { lockedBy, now, lockToken, now });
    QList<OutboxRow> rows = heldRows(m_database, lockToken, maxRows);
    transaction.commit();
    return rows;
}

// Rows settled as delivered have lost the token, so this reaches only those still waiting.
void EventOutboxRows::expireReplay(const QString &lockToken) const
{
    const qint64 now = nowSeconds();
    m_database.exec(QStringLiteral("UPDATE event_outbox SET status = 'expired', last_error = ?, ")
            + releasedLock
            + QStringLiteral(" WHERE lock_token = ? AND status = 'locked' AND created_at <= ?"),
        { QStringLiteral("no socket joined its channel after the restart"), now, lockToken,
            now - OutboxLimits::replayAgeSeconds });
}

void EventOutboxRows::prune() const
{
    const qint64 now = nowSeconds();
    Transaction transaction(m_database);
    m_database.exec(QStringLiteral("DELETE FROM event_outbox WHERE updated_at <= ? AND"
                                   " status IN ('delivered', 'expired')"),
        { now - OutboxLimits::keepDeliveredSeconds });
    m_database.exec(
        QStringLiteral("DELETE FROM event_outbox WHERE updated_at <= ? AND status = 'failed'"),
        { now - OutboxLimits::keepFailedSeconds });
    // The subquery finds the newest row outside the quota: with a quota of 3 and seqs 1 to 5 it is
    // 2, so finished rows 1 and 2 go. With too few rows it yields NULL and nothing is deleted.
    // Unfinished rows count towards the quota but stay.
    m_database.exec(QStringLiteral("DELETE FROM event_outbox WHERE status IN ('delivered',"
                                   " 'expired', 'failed') AND seq <= (SELECT seq FROM"
                                   " event_outbox ORDER BY seq DESC LIMIT 1 OFFSET ?)"),
        { OutboxLimits::maxKeptRows });
    transaction.commit();
}

// Clearing the token disowns the old holder, whose late answer then changes nothing. Attempts stay
// as they are, so a release does not grant extra tries.
qint64 EventOutboxRows::releaseStale(qint64 olderThanSeconds) const
{
    const qint64 now = nowSeconds();
    return m_database
        .exec(QStringLiteral("UPDATE event_outbox SET status = 'pending', next_attempt_at = ?, ")
                + releasedLock + QStringLiteral(" WHERE status = 'locked' AND locked_at <= ?"),
            { now, now, now - olderThanSeconds })
        .numRowsAffected();
}

namespace {

// A failed row returned without a reset gets a single try: at 8 of 8 the claim makes it 9, and the
// next failure fails it again. With a reset it starts from 0 and has the full count.
qint64 returnToDelivery(
    const Database &database, const QString &status, int limit, bool resetAttempts)
{
    const qint64 now = nowSeconds();
    return database
        .exec(QStringLiteral("UPDATE event_outbox SET status = 'pending', next_attempt_at = ?,"
                             " updated_at = ?, attempts = CASE WHEN ? THEN 0 ELSE attempts END"
                             " WHERE seq IN (SELECT seq FROM event_outbox WHERE status = ?"
                             " ORDER BY seq LIMIT ?)"),
            { now, now, resetAttempts ? 1 : 0, status, limit })
        .numRowsAffected();
}

} // namespace

qint64 EventOutboxRows::wakeDelayed(int limit, bool resetAttempts) const
{
    return returnToDelivery(m_database, QStringLiteral("delayed"), limit, resetAttempts);
}

qint64 EventOutboxRows::retryFailed(int limit, bool resetAttempts) const
{
    return returnToDelivery(m_database, QStringLiteral("failed"), limit, resetAttempts);
}

AreaSchema eventOutboxSchema()
{
    // The lock columns are nullable because only a locked row fills them. As an INTEGER PRIMARY
    // KEY, seq is SQLite's rowid, which lastInsertId() reports.
    return { QStringLiteral("event_outbox"),
        {
            { .statements = {
                  QStringLiteral("CREATE TABLE event_outbox ("
                                 " seq INTEGER PRIMARY KEY,"
                                 " id TEXT NOT NULL,"
                                 " channel TEXT NOT NULL,"
                                 " event_type TEXT NOT NULL,"
                                 " payload TEXT NOT NULL,"
                                 " ephemeral INTEGER NOT NULL,"
                                 " status TEXT NOT NULL,"
                                 " attempts INTEGER NOT NULL,"
                                 " max_attempts INTEGER NOT NULL,"
                                 " last_error TEXT NOT NULL DEFAULT '',"
                                 " locked_by TEXT,"
                                 " locked_at INTEGER,"
                                 " lock_token TEXT,"
                                 " next_attempt_at INTEGER NOT NULL,"
                                 " delivered_at INTEGER,"
                                 " created_at INTEGER NOT NULL,"
                                 " updated_at INTEGER NOT NULL)"),
                  // Only the rows waiting for a retry: most rows never enter it.
                  QStringLiteral("CREATE INDEX event_outbox_due ON event_outbox(next_attempt_at)"
                                 " WHERE status IN ('pending', 'delayed')"),
              } },
        } };
}
