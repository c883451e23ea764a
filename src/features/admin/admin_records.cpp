/*
 * Decodes the JSON answers of the administration endpoints into plain records. Each fromJson
 * starts from a default record, passes that record's own values as fallbacks where they are not
 * simply empty or zero, and type-checks some keys that it does not store. Lists go through
 * objectList or plainList, and count maps through countMap. Where order matters, a JsonKeyOrder
 * travels down beside the object and is narrowed by the same key or index at each step, so the two
 * must always describe the same place in the text.
 */
#include "features/admin/admin_records.h"

#include "services/errors.h"
#include "services/json_decode.h"

#include <QJsonArray>

using namespace VeluntJson;

namespace {

// A missing key reads as undefined and an explicit null as null; the decoders treat both as not
// given.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The object elements of the list under key, each decoded with the key order
// of its own place in the text; other elements are skipped.
template <typename Record, typename Decode>
QList<Record> objectList(
    const QJsonObject &json, const QString &key, const JsonKeyOrder &order, Decode decode)
{
    // Absence is tested before the type, so a missing or null list is empty while a string or an
    // object in its place throws.
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        throw VeluntFormatError(QStringLiteral("\"%1\" must be a list").arg(key));
    const QJsonArray array = value.toArray();
    const JsonKeyOrder elements = order.member(key);
    QList<Record> records;
    for (qsizetype index = 0; index < array.size(); ++index) {
        // The key order is looked up by the position in the array, not in the result. For [5,
        // {...}] the number is skipped and the object is decoded with element(1), although it
        // becomes record 0.
        if (array.at(index).isObject())
            records.append(decode(array.at(index).toObject(), elements.element(index)));
    }
    return records;
}

// For records that hold no ordered map: the decoder ignores the key order, so an empty one is
// passed.
template <typename Record> QList<Record> plainList(const QJsonObject &json, const QString &key)
{
    return objectList<Record>(json, key, JsonKeyOrder(),
        [](const QJsonObject &element, const JsonKeyOrder &) { return Record::fromJson(element); });
}

// The keys in the order the text names them; any key the text order misses
// (it cannot, for an answer read from that text) follows in sorted order.
QStringList orderedKeys(const QJsonObject &object, const JsonKeyOrder &order)
{
    // Needed because QJsonObject hands out its keys sorted. For the text {"b": 1, "a": 2} the
    // first loop yields b, a; the second finds both present and adds nothing.
    QStringList keys;
    for (const QString &key : order.keys()) {
        // Skips names the object does not have, so callers can look up each returned key without
        // meeting an undefined value.
        if (object.contains(key))
            keys.append(key);
    }
    for (const QString &key : object.keys()) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

void checkTextList(const QJsonObject &json, const QString &key)
{
    // Called for its type check alone; the decoded list is dropped.
    stringList(json.value(key));
}

} // namespace

// Returns the first match. An empty result means the name is not in the map, which a caller can
// tell from a stored count of 0.
std::optional<qint64> countOf(const CountMap &map, const QString &key)
{
    for (const CountEntry &entry : map) {
        if (entry.key == key)
            return entry.count;
    }
    return std::nullopt;
}

CountMap countMap(const QJsonObject &json, const QString &key, const JsonKeyOrder &order)
{
    const QJsonObject counts = object(json, key);
    CountMap map;
    // The order is narrowed to key here, so callers pass the order of the enclosing object, not
    // that of the map itself.
    for (const QString &name : orderedKeys(counts, order.member(key))) {
        const QJsonValue value = counts.value(name);
        // The error names the entry, not the map. Null passes the check and is counted as 0 below.
        if (!value.isNull() && !value.isDouble())
            throw VeluntFormatError(QStringLiteral("\"%1\" must be a number").arg(name));
        // For {"sent": 3.7, "failed": null} the entries are sent 3 and failed 0.
        map.append({ name, value.isNull() ? 0 : truncate(value.toDouble()) });
    }
    return map;
}

VeluntBackupStatus VeluntBackupStatus::fromJson(const QJsonObject &json)
{
    // Despite the loop variable's name these keys are not stored; they are only checked, before
    // the record is filled.
    for (const char *kept : { "latest_created_at", "database", "latest_id" })
        checkText(json, QString::fromLatin1(kept));
    VeluntBackupStatus backup;
    // The fallback is the record's own initial value, so the default "unknown" is written once, in
    // the struct. The other decoders use the same pattern.
    backup.status = text(json, QStringLiteral("status"), backup.status);
    backup.backupCount = integer(json, QStringLiteral("backup_count"));
    backup.secretsIncluded = boolean(json, QStringLiteral("secrets_included"));
    backup.verified = boolean(json, QStringLiteral("verified"));
    backup.warnings = stringList(json.value(QStringLiteral("warnings")));
    const QJsonValue age = json.value(QStringLiteral("latest_age_hours"));
    // The optional is filled only when an age was given, so a backup of unknown age does not look
    // like one that is 0 hours old.
    if (!isAbsent(age))
        backup.latestAgeHours = number(json, QStringLiteral("latest_age_hours"));
    return backup;
}

VeluntIncidentStatus VeluntIncidentStatus::fromJson(const QJsonObject &json)
{
    // Empty when there is no bundle yet, which then leaves latestBundleFilename unset without a
    // separate test.
    const QJsonObject latestBundle = object(json, QStringLiteral("latest_bundle"));
    checkNumber(latestBundle, QStringLiteral("size_bytes"));
    VeluntIncidentStatus incident;
    incident.bundleCount = integer(json, QStringLiteral("bundle_count"));
    incident.recentErrorCount = integer(json, QStringLiteral("recent_error_count"));
    incident.recentErrors = stringList(json.value(QStringLiteral("recent_errors")));
    // The failure count lies one level down. Without a "workers" object the lookup runs on an
    // empty one and falls back to the default.
    incident.workersFailed
        = integer(object(json, QStringLiteral("workers")), QStringLiteral("failed"));
    incident.backupsStatus = text(
        object(json, QStringLiteral("backups")), QStringLiteral("status"), incident.backupsStatus);
    incident.latestBundleFilename = optionalText(latestBundle, QStringLiteral("filename"));
    return incident;
}

VeluntIncidentBundleResult VeluntIncidentBundleResult::fromJson(const QJsonObject &json)
{
    checkText(json, QStringLiteral("download"));
    VeluntIncidentBundleResult result;
    // The name sits in the nested "bundle" object; the "download" text beside it is checked above
    // but not kept.
    result.filename = text(object(json, QStringLiteral("bundle")), QStringLiteral("filename"));
    return result;
}

QStringList VeluntAuditEvent::detailTexts() const
{
    QStringList texts;
    // Follows the order stored in details. A detail "count" with the value 3 becomes "count: 3".
    for (const Detail &detail : details)
        texts.append(detail.key + QStringLiteral(": ") + jsonTextForm(detail.value));
    return texts;
}

VeluntAuditEvent VeluntAuditEvent::fromJson(const QJsonObject &json, const JsonKeyOrder &order)
{
    for (const char *kept : { "id", "actor_id", "created_at" })
        checkText(json, QString::fromLatin1(kept));
    // An event without an actor decodes from an empty object, so actorUsername stays unset and
    // actorName() returns an empty string.
    const QJsonObject actor = object(json, QStringLiteral("actor"));
    checkNumber(actor, QStringLiteral("admin_level"));
    VeluntAuditEvent event;
    event.action = text(json, QStringLiteral("action"), event.action);
    event.target = text(json, QStringLiteral("target"));
    const QJsonObject details = object(json, QStringLiteral("details"));
    // Details are kept as a list of pairs, not as a QJsonObject, since the object would lose the
    // order of the text. The values stay raw JSON until detailTexts() turns them into text.
    for (const QString &key : orderedKeys(details, order.member(QStringLiteral("details"))))
        event.details.append({ key, details.value(key) });
    event.actorUsername = optionalText(actor, QStringLiteral("username"));
    return event;
}

VeluntAuditSummary VeluntAuditSummary::fromJson(const QJsonObject &json, const JsonKeyOrder &order)
{
    VeluntAuditSummary summary;
    summary.total = integer(json, QStringLiteral("total"));
    summary.last24h = integer(json, QStringLiteral("last_24h"));
    summary.latestAt = optionalText(json, QStringLiteral("latest_at"));
    // Passes the order of the whole summary, because countMap does the step into "by_action"
    // itself.
    summary.byAction = countMap(json, QStringLiteral("by_action"), order);
    // Events need their own key order for their details, hence objectList with a decoder that
    // takes the order, not plainList.
    summary.recent = objectList<VeluntAuditEvent>(json, QStringLiteral("recent"), order,
        [](const QJsonObject &element, const JsonKeyOrder &elementOrder) {
            return VeluntAuditEvent::fromJson(element, elementOrder);
        });
    return summary;
}

VeluntOutboxEvent VeluntOutboxEvent::fromJson(const QJsonObject &json)
{
    // These keys and the two checks below cover fields the record has no place for, so a wrong
    // type in one of them still counts as a malformed answer.
    for (const char *kept : { "id", "locked_by", "locked_at", "next_attempt_at", "delivered_at",
             "created_at", "updated_at" })
        checkText(json, QString::fromLatin1(kept));
    checkBool(json, QStringLiteral("delivered"));
    checkTextList(json, QStringLiteral("payload_keys"));
    VeluntOutboxEvent event;
    event.channel = text(json, QStringLiteral("channel"));
    // A missing type reads "event" and a missing status "unknown", the initial values of the
    // record.
    event.eventType = text(json, QStringLiteral("event_type"), event.eventType);
    event.status = text(json, QStringLiteral("status"), event.status);
    event.attempts = integer(json, QStringLiteral("attempts"));
    event.maxAttempts = integer(json, QStringLiteral("max_attempts"));
    event.lastError = text(json, QStringLiteral("last_error"));
    return event;
}

VeluntOutboxSummary VeluntOutboxSummary::fromJson(
    const QJsonObject &json, const JsonKeyOrder &order)
{
    for (const char *kept : { "oldest_pending_at", "next_retry_at" })
        checkText(json, QString::fromLatin1(kept));
    checkNumber(json, QStringLiteral("oldest_pending_age_seconds"));
    VeluntOutboxSummary summary;
    summary.statuses = countMap(json, QStringLiteral("statuses"), order);
    summary.pending = integer(json, QStringLiteral("pending"));
    summary.terminalFailures = integer(json, QStringLiteral("terminal_failures"));
    summary.byType = countMap(json, QStringLiteral("by_type"), order);
    // Outbox events contain no map whose order matters, so the plain form is enough; the two count
    // maps above do use the order.
    summary.recent = plainList<VeluntOutboxEvent>(json, QStringLiteral("recent"));
    return summary;
}

QStringList VeluntWorkerDiagnosticGroup::kindNames() const
{
    QStringList names;
    // The names come out in the order countMap stored them; the counts are left behind.
    for (const CountEntry &entry : kinds)
        names.append(entry.key);
    return names;
}

VeluntWorkerDiagnosticGroup VeluntWorkerDiagnosticGroup::fromJson(
    const QJsonObject &json, const JsonKeyOrder &order)
{
    // The sample task ids are checked but not kept.
    checkTextList(json, QStringLiteral("sample_task_ids"));
    VeluntWorkerDiagnosticGroup group;
    group.category = text(json, QStringLiteral("category"), group.category);
    group.count = integer(json, QStringLiteral("count"));
    group.recoverable = boolean(json, QStringLiteral("recoverable"));
    group.recommendedAction
        = text(json, QStringLiteral("recommended_action"), group.recommendedAction);
    group.sampleError = text(json, QStringLiteral("sample_error"));
    // Here order is that of this one group, handed over by objectList, so "kinds" is looked up
    // within the right array element.
    group.kinds = countMap(json, QStringLiteral("kinds"), order);
    return group;
}

VeluntWorkerDiagnostics VeluntWorkerDiagnostics::fromJson(
    const QJsonObject &json, const JsonKeyOrder &order)
{
    checkNumber(json, QStringLiteral("failed_total"));
    // The result is dropped on purpose: decoding the map is how its entries are checked, and one
    // that is neither a number nor null throws.
    countMap(json, QStringLiteral("top_failed_kinds"), order);
    VeluntWorkerDiagnostics diagnostics;
    diagnostics.recoverableFailed = integer(json, QStringLiteral("recoverable_failed"));
    diagnostics.blockedFailed = integer(json, QStringLiteral("blocked_failed"));
    diagnostics.quarantined = integer(json, QStringLiteral("quarantined"));
    // Each group holds a count map of its own, so the order of its place in the array is passed
    // along.
    diagnostics.groups = objectList<VeluntWorkerDiagnosticGroup>(json, QStringLiteral("groups"),
        order, [](const QJsonObject &element, const JsonKeyOrder &elementOrder) {
            return VeluntWorkerDiagnosticGroup::fromJson(element, elementOrder);
        });
    return diagnostics;
}

VeluntWorkerTask VeluntWorkerTask::fromJson(const QJsonObject &json)
{
    checkText(json, QStringLiteral("id"));
    // Checked only: unlike an outbox event, a worker task does not keep its last error.
    checkText(json, QStringLiteral("last_error"));
    VeluntWorkerTask task;
    task.kind = text(json, QStringLiteral("kind"), task.kind);
    task.status = text(json, QStringLiteral("status"), task.status);
    task.attempts = integer(json, QStringLiteral("attempts"));
    task.maxAttempts = integer(json, QStringLiteral("max_attempts"));
    return task;
}

VeluntWorkerSummary VeluntWorkerSummary::fromJson(
    const QJsonObject &json, const JsonKeyOrder &order)
{
    VeluntWorkerSummary summary;
    summary.statuses = countMap(json, QStringLiteral("statuses"), order);
    summary.pending = integer(json, QStringLiteral("pending"));
    summary.terminalFailures = integer(json, QStringLiteral("terminal_failures"));
    // Object and order are both narrowed to "diagnostics" before the call, since the nested
    // decoder expects the order of its own object. Passing the outer order would look up "groups"
    // in the wrong place. A missing object gives diagnostics with zero counts and no groups.
    summary.diagnostics = VeluntWorkerDiagnostics::fromJson(
        object(json, QStringLiteral("diagnostics")), order.member(QStringLiteral("diagnostics")));
    summary.recent = plainList<VeluntWorkerTask>(json, QStringLiteral("recent"));
    return summary;
}

VeluntStorageRootStatus VeluntStorageRootStatus::fromJson(const QJsonObject &json)
{
    VeluntStorageRootStatus root;
    // A root without an id gets the record's initial "storage", so several such roots share one
    // id.
    root.id = text(json, QStringLiteral("id"), root.id);
    root.path = text(json, QStringLiteral("path"));
    root.status = text(json, QStringLiteral("status"), root.status);
    root.usable = boolean(json, QStringLiteral("usable"));
    // Free space and percentage are read as doubles and keep their fractions, unlike the counts
    // elsewhere.
    root.freeGb = number(json, QStringLiteral("free_gb"));
    root.freePercent = number(json, QStringLiteral("free_percent"));
    return root;
}

VeluntStoragePolicy VeluntStoragePolicy::fromJson(const QJsonObject &json)
{
    // The answer has two halves: "policy" holds the settings that can be changed, "analysis" the
    // state of the storage roots. Either may be missing, and its fields then take their defaults.
    const QJsonObject policy = object(json, QStringLiteral("policy"));
    const QJsonObject analysis = object(json, QStringLiteral("analysis"));
    VeluntStoragePolicy result;
    result.autoDiscoverDrives = boolean(policy, QStringLiteral("auto_discover_drives"));
    // Falls back to the record's initial 100 when the key is not given, not to 0.
    result.autoDiscoverMinFreeGb = integer(
        policy, QStringLiteral("auto_discover_min_free_gb"), result.autoDiscoverMinFreeGb);
    // The flag becomes a fixed text, and readError stays unset unless the value is exactly true.
    if (isTrue(policy, QStringLiteral("policy_read_error")))
        result.readError = QStringLiteral("Policy file could not be read");
    // Root records hold no ordered map, which is why this decoder takes no key order at all.
    result.roots = plainList<VeluntStorageRootStatus>(analysis, QStringLiteral("roots"));
    result.rootsUsable = integer(analysis, QStringLiteral("roots_usable"));
    result.rootsTotal = integer(analysis, QStringLiteral("roots_total"));
    result.totalFreeGb = number(analysis, QStringLiteral("total_free_gb"));
    return result;
}
