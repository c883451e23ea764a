/*
 * Writes audit entries and builds the JSON summary of the trail. Each write cuts the details down
 * to a small flat object, inserts the row and at once prunes what is beyond the limits, so the
 * table stays bounded without a job of its own. The summary is joined as text because by_action
 * has to keep the order of its query, while a QJsonObject sorts its keys.
 */
#include "areas/admin/audit.h"

#include "engine/secrets.h"
#include "storage/database.h"
#include "storage/row_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Audit {

namespace {

constexpr qint64 secondsPerDay = 24 * 60 * 60;

// QJsonObject iterates in key order, so with more than 12 flat members those with the last keys
// fall away. Nested objects and arrays are skipped without taking a place; numbers, booleans and
// null pass unchanged.
QJsonObject boundedDetails(const QJsonObject &details)
{
    QJsonObject kept;
    for (auto member = details.begin(); member != details.end(); ++member) {
        if (kept.size() == maxDetailMembers)
            break;
        const QJsonValue value = member.value();
        if (value.isString())
            kept.insert(member.key().left(maxDetailText), value.toString().left(maxDetailText));
        else if (!value.isObject() && !value.isArray() && !value.isUndefined())
            kept.insert(member.key().left(maxDetailText), value);
    }
    return kept;
}

// Right after an insert on the same connection, so last_insert_rowid() is its seq.
void prune(const Database &database)
{
    // The distance from the newest seq caps the count: after seq 50007 the rows up to 7 go, which
    // leaves at most 50000. The age limit is 90 * 86400 = 7776000 seconds.
    database.exec(QStringLiteral("DELETE FROM audit_events WHERE seq <= last_insert_rowid() - ?"
                                 " OR created_at < ?"),
        { maxRows, nowSeconds() - maxAgeDays * secondsPerDay });
}

// Needed because QJsonDocument takes only an object or an array at its top level.
QByteArray compact(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    // A lone value: wrapped in an array to be written, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Drops one bracket at each end: ["a"] becomes "a", and [null] becomes null.
    return wrapped.mid(1, wrapped.size() - 2);
}

// {"action": count, ...} in the order of the query: most frequent first.
QByteArray countsByAction(const Database &database)
{
    // The name breaks ties, so equal counts keep a fixed order. Past 100 distinct actions the
    // rarest are left out, and the counts then add up to less than the total.
    QSqlQuery rows = database.exec(
        QStringLiteral("SELECT action, COUNT(*) AS n FROM audit_events GROUP BY action"
                       " ORDER BY n DESC, action ASC LIMIT ?"),
        { actionLimit });
    QByteArray json = "{";
    while (rows.next()) {
        // Anything longer than the opening brace means a member is already there, so a comma comes
        // first. An empty table gives {}.
        if (json.size() > 1)
            json += ',';
        json += compact(rows.value(0).toString()) + ':'
            + QByteArray::number(rows.value(1).toLongLong());
    }
    return json + '}';
}

// Both columns are NULL when the join found no user, and then the actor as a whole is null. One
// NULL is not enough: a user without a username still gets an object with the level.
QJsonValue actorJson(const QSqlRecord &row)
{
    if (row.value(QStringLiteral("username")).isNull()
        && row.value(QStringLiteral("admin_level")).isNull())
        return QJsonValue::Null;
    return QJsonObject { { QStringLiteral("username"), RowJson::textOrNull(row, "username") },
        { QStringLiteral("admin_level"), RowJson::integer(row, "admin_level") } };
}

QJsonObject eventJson(const QSqlRecord &row)
{
    return {
        { QStringLiteral("id"), RowJson::text(row, "id") },
        { QStringLiteral("action"), RowJson::text(row, "action") },
        { QStringLiteral("target"), RowJson::text(row, "target") },
        { QStringLiteral("details"), RowJson::object(row, "details") },
        { QStringLiteral("actor"), actorJson(row) },
        { QStringLiteral("actor_id"), RowJson::textOrNull(row, "actor_id") },
        { QStringLiteral("created_at"), RowJson::timeOrNull(row, "created_at") },
    };
}

// Sorted by seq, as created_at counts whole seconds and entries of the same second would have no
// fixed order.
QJsonArray recentEvents(const Database &database)
{
    // An actor whose account is gone keeps its id; its name and level are then unknown.
    return RowJson::all(
        database.exec(
            QStringLiteral("SELECT a.id, a.action, a.target, a.details, a.actor_id, a.created_at,"
                           " u.username, u.admin_level FROM audit_events a"
                           " LEFT JOIN users u ON u.id = a.actor_id ORDER BY a.seq DESC LIMIT ?"),
            { recentLimit }),
        eventJson);
}

} // namespace

// An absent actor is bound as a typed null, so the column becomes NULL and not an empty text.
void record(const Database &database, const std::optional<QString> &actorId, const QString &action,
    const QString &target, const QJsonObject &details)
{
    database.exec(QStringLiteral("INSERT INTO audit_events (id, actor_id, action, target, details,"
                                 " created_at) VALUES (?, ?, ?, ?, ?, ?)"),
        { Secrets::newId(), actorId ? QVariant(*actorId) : QVariant(QMetaType(QMetaType::QString)),
            // A null text would bind as NULL: "no target" is the empty one.
            action, target.isNull() ? QStringLiteral("") : target.left(maxDetailText),
            QString::fromUtf8(
                QJsonDocument(boundedDetails(details)).toJson(QJsonDocument::Compact)),
            nowSeconds() });
    prune(database);
}

QByteArray summaryJson(const Database &database)
{
    const qint64 total = database.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_events"));
    const qint64 lastDay
        = database.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE created_at >= ?"),
            { nowSeconds() - secondsPerDay });
    const std::optional<QSqlRecord> latest = database.first(
        QStringLiteral("SELECT created_at FROM audit_events ORDER BY seq DESC LIMIT 1"));
    // On an empty table latest_at is null, next to a total of 0, an empty by_action and an empty
    // recent.
    const QJsonValue latestAt
        = latest ? RowJson::timeOrNull(*latest, "created_at") : QJsonValue(QJsonValue::Null);
    return "{\"total\":" + QByteArray::number(total) + ",\"last_24h\":"
        + QByteArray::number(lastDay) + ",\"latest_at\":" + compact(latestAt) + ",\"by_action\":"
        + countsByAction(database) + ",\"recent\":" + compact(recentEvents(database)) + '}';
}

} // namespace Audit
