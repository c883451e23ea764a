/*
 * Builds the console's JSON view of the outbox from SELECT queries alone. summary() combines
 * grouped counts, two MIN() lookups and a listing of the newest rows, while the helpers turn query
 * results into JSON values. The queries run one after another with no transaction opened here, so
 * an event that changes state between them can be counted under one status and listed under
 * another.
 */
#include "realtime/event_outbox_rows.h"

#include "storage/database.h"
#include "storage/row_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QStringList statuses { QStringLiteral("pending"), QStringLiteral("delayed"),
    QStringLiteral("locked"), QStringLiteral("failed"), QStringLiteral("delivered"),
    QStringLiteral("expired") };

// The column name is pasted into the SQL because a placeholder can bind a value but not an
// identifier, so callers must pass fixed literals. One arg() fills both places of %1.
QJsonObject countsBy(const Database &database, const char *column)
{
    QJsonObject counts;
    QSqlQuery query
        = database.exec(QStringLiteral("SELECT %1, COUNT(*) FROM event_outbox GROUP BY %1")
                            .arg(QLatin1String(column)));
    while (query.next())
        counts.insert(query.value(0).toString(), query.value(1).toLongLong());
    return counts;
}

// Shows which top-level members a payload has without showing their values. Text that does not
// parse, or holds something other than an object, gives an empty array.
QJsonArray payloadKeys(const QString &payload)
{
    return QJsonArray::fromStringList(QJsonDocument::fromJson(payload.toUtf8()).object().keys());
}

QJsonObject eventJson(const QSqlRecord &row)
{
    const QString status = RowJson::text(row, "status");
    // A next attempt time has meaning only while the row waits; in the other states the JSON
    // carries null, whatever the column holds.
    const bool waiting = status == QLatin1String("pending") || status == QLatin1String("delayed");
    return {
        { QStringLiteral("id"), RowJson::text(row, "id") },
        { QStringLiteral("channel"), RowJson::text(row, "channel") },
        { QStringLiteral("event_type"), RowJson::text(row, "event_type") },
        { QStringLiteral("status"), status },
        { QStringLiteral("attempts"), RowJson::integer(row, "attempts") },
        { QStringLiteral("max_attempts"), RowJson::integer(row, "max_attempts") },
        { QStringLiteral("last_error"), RowJson::text(row, "last_error") },
        { QStringLiteral("locked_by"), RowJson::textOrNull(row, "locked_by") },
        { QStringLiteral("locked_at"), RowJson::timeOrNull(row, "locked_at") },
        { QStringLiteral("next_attempt_at"),
            waiting ? RowJson::timeOrNull(row, "next_attempt_at") : QJsonValue() },
        { QStringLiteral("delivered_at"), RowJson::timeOrNull(row, "delivered_at") },
        { QStringLiteral("created_at"), RowJson::timeOrNull(row, "created_at") },
        { QStringLiteral("updated_at"), RowJson::timeOrNull(row, "updated_at") },
        { QStringLiteral("delivered"), status == QLatin1String("delivered") },
        { QStringLiteral("payload_keys"), payloadKeys(RowJson::text(row, "payload")) },
    };
}

// The one value a MIN() query reads, null when no row matched.
QVariant earliest(const Database &database, const QString &sql)
{
    // MIN() without GROUP BY answers one row even when nothing matched, holding SQL NULL, so the
    // null case normally comes through the value and not through a missing row.
    const std::optional<QSqlRecord> row = database.first(sql);
    return row ? row->value(0) : QVariant();
}

QJsonValue isoOrNull(const QVariant &seconds)
{
    return seconds.isNull() ? QJsonValue() : QJsonValue(isoTime(seconds.toLongLong()));
}

} // namespace

// Count maps carry every status, 0 for none; keys come in JSON's own order.
QJsonObject EventOutboxRows::summary() const
{
    QJsonObject byStatus = countsBy(m_database, "status");
    // GROUP BY leaves out a status no row has. With just three delivered rows the map grows here
    // from one key to six, five of them 0, and the lookups of "pending" and "failed" below then
    // find numbers.
    for (const QString &status : statuses) {
        if (!byStatus.contains(status))
            byStatus.insert(status, 0);
    }
    // Locked rows count as well, since a held event is still undelivered. One row locked 30
    // seconds after its creation thus gives an age of 30 beside a "pending" count of 0.
    const QVariant oldestPending = earliest(m_database,
        QStringLiteral("SELECT MIN(created_at) FROM event_outbox"
                       " WHERE status IN ('pending', 'delayed', 'locked')"));
    const QVariant nextRetry = earliest(m_database,
        QStringLiteral("SELECT MIN(next_attempt_at) FROM event_outbox WHERE status = 'delayed'"));
    const QJsonValue oldestAge = oldestPending.isNull()
        ? QJsonValue()
        : QJsonValue(nowSeconds() - oldestPending.toLongLong());
    return {
        { QStringLiteral("statuses"), byStatus },
        { QStringLiteral("pending"), byStatus.value(QStringLiteral("pending")) },
        { QStringLiteral("terminal_failures"), byStatus.value(QStringLiteral("failed")) },
        { QStringLiteral("by_type"), countsBy(m_database, "event_type") },
        { QStringLiteral("recent"),
            RowJson::all(m_database.exec(QStringLiteral("SELECT * FROM event_outbox"
                                                        " ORDER BY seq DESC LIMIT ?"),
                             { OutboxLimits::recentEvents }),
                eventJson) },
        { QStringLiteral("oldest_pending_at"), isoOrNull(oldestPending) },
        { QStringLiteral("next_retry_at"), isoOrNull(nextRetry) },
        { QStringLiteral("oldest_pending_age_seconds"), oldestAge },
    };
}
