// The consoles' records as decoded from the service's answers: defaults, count
// maps in the answer's order, lists that skip what is not an object, nested
// objects that may be missing, and keys the client does not keep but still
// type-checks. Also the key-order reader those maps are read with.
#include "features/admin/admin_records.h"
#include "services/errors.h"
#include "services/json_key_order.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

namespace {

// Turns fixture text into an object. QJsonDocument gives a null document for broken JSON, and
// decoding an empty object would yield defaults, so a mistyped fixture could pass unnoticed.
// Aborting the run here prevents that, and it also rejects valid JSON whose root is an array.
QJsonObject parse(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        qFatal("fixture is not a JSON object: %s", text.constData());
    return document.object();
}

using Decode = std::function<void(const QByteArray &)>;

// Decoders of each record from its text, as the endpoints decode them.
const QMap<QString, Decode> &decoders()
{
    // Built on the first call and then shared by each data row. The names are what the record
    // column of the wrong-type test must hold. The lambdas drop the decoded record, because that
    // test only looks at whether decoding throws.
    static const QMap<QString, Decode> all = {
        { QStringLiteral("backup"),
            [](const QByteArray &text) { VeluntBackupStatus::fromJson(parse(text)); } },
        { QStringLiteral("incident"),
            [](const QByteArray &text) { VeluntIncidentStatus::fromJson(parse(text)); } },
        { QStringLiteral("bundle"),
            [](const QByteArray &text) { VeluntIncidentBundleResult::fromJson(parse(text)); } },
        { QStringLiteral("audit"),
            [](const QByteArray &text) {
                // QJsonObject holds its keys sorted, so the order in the text is lost once it is
                // parsed. The same bytes are therefore read a second time for their key order, and
                // both results must come from the same text to fit together.
                VeluntAuditSummary::fromJson(parse(text), JsonKeyOrder::read(text));
            } },
        { QStringLiteral("outbox"),
            [](const QByteArray &text) {
                VeluntOutboxSummary::fromJson(parse(text), JsonKeyOrder::read(text));
            } },
        { QStringLiteral("worker"),
            [](const QByteArray &text) {
                VeluntWorkerSummary::fromJson(parse(text), JsonKeyOrder::read(text));
            } },
        { QStringLiteral("storage"),
            [](const QByteArray &text) { VeluntStoragePolicy::fromJson(parse(text)); } },
    };
    return all;
}

// Lists the keys in the map's own order, without sorting or removing duplicates, so a comparison
// with a QStringList checks order as well as content.
QStringList keysOf(const CountMap &map)
{
    QStringList keys;
    for (const CountEntry &entry : map)
        keys.append(entry.key);
    return keys;
}

// Counts come out in the same order as the keys from keysOf, so position n in one list belongs to
// position n in the other.
QList<qint64> countsOf(const CountMap &map)
{
    QList<qint64> counts;
    for (const CountEntry &entry : map)
        counts.append(entry.count);
    return counts;
}

} // namespace

// Holds no fields, so the tests share no state through the object and can run singly. QtTest calls
// the private slots as tests, and a slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class AdminRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyOrderFollowsTheText();
    void keyOrderOfBrokenTextIsEmpty();
    void countMapsTruncateCountNullAsZeroAndKeepTheOrder();
    void auditRecentSkipsNonObjectsAndKeepsEachEventsDetailOrder();
    void emptyAnswersGiveTheDefaults();
    void missingOrNullNestedObjectsCountAsEmpty();
    void onlyTrueIsAPolicyReadError_data();
    void onlyTrueIsAPolicyReadError();
    void workerDiagnosticsAndGroupsDecode();
    void aValueOfTheWrongTypeFailsTheRecord_data();
    void aValueOfTheWrongTypeFailsTheRecord();
};

void AdminRecordsTest::keyOrderFollowsTheText()
{
    const QByteArray text = R"( { "z": 1, "a\u00e9\"": {"y": [1, {"q": 2, "b": 3}], "c": null},
        "m": "}", "z": 4 } )";
    const JsonKeyOrder order = JsonKeyOrder::read(text);
    // A key named twice keeps its first place.
    QCOMPARE(order.keys(),
        (QStringList { QStringLiteral("z"), QStringLiteral("aé\""), QStringLiteral("m") }));
    // Members are looked up by the decoded key, not by its escaped spelling in the text. The
    // expected orders below, y before c and q before b, are both the reverse of sorted order, so
    // sorted keys would fail.
    const JsonKeyOrder inner = order.member(QStringLiteral("aé\""));
    QCOMPARE(inner.keys(), (QStringList { QStringLiteral("y"), QStringLiteral("c") }));
    QCOMPARE(inner.member(QStringLiteral("y")).element(1).keys(),
        (QStringList { QStringLiteral("q"), QStringLiteral("b") }));
    // Scalars, missing members and elements give empty views.
    QVERIFY(inner.member(QStringLiteral("y")).element(0).keys().isEmpty());
    // The array has two elements, so index 5 is past its end and must give an empty view instead
    // of failing.
    QVERIFY(inner.member(QStringLiteral("y")).element(5).keys().isEmpty());
    // A lookup on an already empty view is allowed too, which lets a caller chain through absent
    // members without testing each step.
    QVERIFY(order.member(QStringLiteral("none")).member(QStringLiteral("x")).keys().isEmpty());
}

void AdminRecordsTest::keyOrderOfBrokenTextIsEmpty()
{
    for (const QByteArray &text : { QByteArray(), QByteArray("{\"a\":"), QByteArray("{\"a"),
             QByteArray("[1,2"), QByteArray("\"\\u12\""), QByteArray("{\"a\" 1}") })
        QVERIFY2(JsonKeyOrder::read(text).keys().isEmpty(), text.constData());
}

void AdminRecordsTest::countMapsTruncateCountNullAsZeroAndKeepTheOrder()
{
    // The keys are written in reverse alphabetical order, so a map filled from the sorted
    // QJsonObject alone would come out exactly backwards.
    const QByteArray text
        = R"({"by_action": {"user.login": 3.9, "bundle.create": null, "ban": -2.7, "a": 1}})";
    const VeluntAuditSummary summary
        = VeluntAuditSummary::fromJson(parse(text), JsonKeyOrder::read(text));
    QCOMPARE(keysOf(summary.byAction),
        (QStringList { QStringLiteral("user.login"), QStringLiteral("bundle.create"),
            QStringLiteral("ban"), QStringLiteral("a") }));
    // Fractions are cut toward zero: 3.9 becomes 3 and -2.7 becomes -2, where rounding down would
    // give -3. The null entry stays in the map with count 0 instead of being dropped.
    QCOMPARE(countsOf(summary.byAction), (QList<qint64> { 3, 0, -2, 1 }));
    // A key whose count was null gives 0, while a key that is not in the map gives nullopt, so
    // callers can tell the two apart.
    QCOMPARE(countOf(summary.byAction, QStringLiteral("bundle.create")), 0);
    QCOMPARE(countOf(summary.byAction, QStringLiteral("missing")), std::nullopt);
}

void AdminRecordsTest::auditRecentSkipsNonObjectsAndKeepsEachEventsDetailOrder()
{
    // The objects stand at positions 1 and 3 of the array but end up at 0 and 1 in the decoded
    // list. Key order must be fetched by the position in the text, so the index has to advance
    // over skipped elements as well.
    const QByteArray text = R"({"recent": [
        "a text",
        {"action": "user.ban", "target": "u7", "details": {"zone": "eu", "days": 3, "by": null},
         "actor": {"username": "ops", "admin_level": 3}},
        5,
        {"details": {"y": true, "b": [1]}, "actor": null}
    ]})";
    const VeluntAuditSummary summary
        = VeluntAuditSummary::fromJson(parse(text), JsonKeyOrder::read(text));
    // A failed QCOMPARE leaves the test function, so the at() calls below run only when both
    // events exist.
    QCOMPARE(summary.recent.size(), 2);
    const VeluntAuditEvent &ban = summary.recent.at(0);
    QCOMPARE(ban.action, QStringLiteral("user.ban"));
    QCOMPARE(ban.actorUsername, QStringLiteral("ops"));
    // Sorted keys would give by, days, zone. Strings are shown without quotes, and a null detail
    // is kept and shown as the word null.
    QCOMPARE(ban.detailTexts(),
        (QStringList {
            QStringLiteral("zone: eu"), QStringLiteral("days: 3"), QStringLiteral("by: null") }));
    // The second event's details are read with its own place in the text,
    // not with the first event's (nor the skipped elements').
    const VeluntAuditEvent &second = summary.recent.at(1);
    // This event has no action, so the default applies. Its null actor leaves the user name unset,
    // not empty.
    QCOMPARE(second.action, QStringLiteral("audit"));
    QCOMPARE(second.actorUsername, std::nullopt);
    QCOMPARE(second.detailTexts(),
        (QStringList { QStringLiteral("y: true"), QStringLiteral("b: [1]") }));
}

void AdminRecordsTest::emptyAnswersGiveTheDefaults()
{
    const VeluntBackupStatus backup = VeluntBackupStatus::fromJson({});
    QCOMPARE(backup.status, QStringLiteral("unknown"));
    // An absent age is unset and not 0, which would read as a backup made just now. The count
    // beside it does fall back to 0.
    QCOMPARE(backup.latestAgeHours, std::nullopt);
    QCOMPARE(backup.backupCount, 0);
    QVERIFY(backup.warnings.isEmpty());
    const VeluntIncidentStatus incident = VeluntIncidentStatus::fromJson({});
    QCOMPARE(incident.backupsStatus, QStringLiteral("unknown"));
    QCOMPARE(incident.latestBundleFilename, std::nullopt);
    QCOMPARE(VeluntIncidentBundleResult::fromJson({}).filename, QString());
    const VeluntAuditEvent event = VeluntAuditEvent::fromJson({});
    QCOMPARE(event.action, QStringLiteral("audit"));
    const VeluntOutboxEvent outbox = VeluntOutboxEvent::fromJson({});
    QCOMPARE(outbox.eventType, QStringLiteral("event"));
    QCOMPARE(outbox.status, QStringLiteral("unknown"));
    const VeluntWorkerDiagnosticGroup group = VeluntWorkerDiagnosticGroup::fromJson({});
    QCOMPARE(group.category, QStringLiteral("unknown"));
    QCOMPARE(group.recommendedAction, QStringLiteral("inspect"));
    QCOMPARE(VeluntWorkerTask::fromJson({}).kind, QStringLiteral("task"));
    const VeluntStoragePolicy policy = VeluntStoragePolicy::fromJson({});
    // This default is not zero, so a missing number must not simply be decoded as 0 here.
    QCOMPARE(policy.autoDiscoverMinFreeGb, 100);
    QCOMPARE(policy.readError, std::nullopt);
    QCOMPARE(VeluntStorageRootStatus::fromJson({}).id, QStringLiteral("storage"));
}

void AdminRecordsTest::missingOrNullNestedObjectsCountAsEmpty()
{
    // Here "workers" and "latest_bundle" are null while "backups" is absent, and both forms must
    // lead to the same defaults.
    const VeluntIncidentStatus incident = VeluntIncidentStatus::fromJson(parse(
        R"({"workers": null, "recent_errors": ["a", 7, null, "  "], "latest_bundle": null})"));
    QCOMPARE(incident.workersFailed, 0);
    QCOMPARE(incident.backupsStatus, QStringLiteral("unknown"));
    QCOMPARE(incident.latestBundleFilename, std::nullopt);
    // Each element in its text form, blanks dropped.
    QCOMPARE(incident.recentErrors,
        (QStringList { QStringLiteral("a"), QStringLiteral("7"), QStringLiteral("null") }));
    const VeluntIncidentStatus named = VeluntIncidentStatus::fromJson(parse(
        R"({"workers": {"failed": 2.5}, "backups": {"status": "verified"},
            "latest_bundle": {"filename": "b.tar", "size_bytes": 10}})"));
    QCOMPARE(named.workersFailed, 2);
    QCOMPARE(named.backupsStatus, QStringLiteral("verified"));
    QCOMPARE(named.latestBundleFilename, QStringLiteral("b.tar"));
    // A null policy does not stop the analysis part from being read. The total of 2 is the value
    // sent in roots_total, independent of the list, which holds one root after "x" is skipped.
    const VeluntStoragePolicy policy
        = VeluntStoragePolicy::fromJson(parse(R"({"policy": null, "analysis": {"roots_total": 2,
            "roots": [{"id": "data", "free_gb": 12.25, "usable": true}, "x"]}})"));
    QCOMPARE(policy.autoDiscoverMinFreeGb, 100);
    QCOMPARE(policy.rootsTotal, 2);
    QCOMPARE(policy.roots.size(), 1);
    // Sizes and ages keep their fractions, unlike counts, which are truncated.
    QCOMPARE(policy.roots.first().freeGb, 12.25);
    QCOMPARE(VeluntBackupStatus::fromJson(parse(R"({"latest_age_hours": 12.34})")).latestAgeHours,
        12.34);
}

void AdminRecordsTest::onlyTrueIsAPolicyReadError_data()
{
    // The column names and types must match the QFETCH calls in the test. The value is raw JSON,
    // which is why the text row carries its own quotes.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("readError");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    // A text or a number here counts as no error and does not throw, unlike the wrong types listed
    // for the other keys further down.
    QTest::newRow("the text yes") << QByteArray("\"yes\"") << false;
    QTest::newRow("the number 1") << QByteArray("1") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

void AdminRecordsTest::onlyTrueIsAPolicyReadError()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, readError);
    // The value is spliced in as it stands; for the first row this gives {"policy":
    // {"policy_read_error": true}}.
    const VeluntStoragePolicy policy = VeluntStoragePolicy::fromJson(
        parse(R"({"policy": {"policy_read_error": )" + value + "}}"));
    QCOMPARE(policy.readError.has_value(), readError);
    // The comparison above has already ended the test if the optional were empty, so the
    // dereference is valid. The message is supplied by the decoder, since the JSON carries only a
    // flag.
    if (readError)
        QCOMPARE(*policy.readError, QStringLiteral("Policy file could not be read"));
}

void AdminRecordsTest::workerDiagnosticsAndGroupsDecode()
{
    // The group sits at index 1 behind the skipped 7, so the order of its kinds has to be found
    // through diagnostics, groups, element 1 and kinds. The sample ids mix a text and a number,
    // which must not fail the record.
    const QByteArray text = R"({"pending": 4, "statuses": {"running": 2, "failed": 1},
        "diagnostics": {"recoverable_failed": 1, "blocked_failed": 2, "quarantined": 3,
            "groups": [7, {"category": "network", "count": 2.9, "recoverable": true,
                "kinds": {"verify_backup": 1, "classify_file": 1}, "sample_task_ids": ["t1", 2]}],
            "top_failed_kinds": {"verify_backup": 1}},
        "recent": [{"kind": "prune_codes", "status": "running", "attempts": 1, "max_attempts": 5}]})";
    const VeluntWorkerSummary summary
        = VeluntWorkerSummary::fromJson(parse(text), JsonKeyOrder::read(text));
    QCOMPARE(summary.pending, 4);
    QCOMPARE(keysOf(summary.statuses),
        (QStringList { QStringLiteral("running"), QStringLiteral("failed") }));
    QCOMPARE(summary.diagnostics.quarantined, 3);
    QCOMPARE(summary.diagnostics.groups.size(), 1);
    const VeluntWorkerDiagnosticGroup &group = summary.diagnostics.groups.first();
    QCOMPARE(group.count, 2);
    QVERIFY(group.recoverable);
    // Sorted order would put classify_file first, so this shows that key order reaches the maps
    // nested inside a group.
    QCOMPARE(group.kindNames(),
        (QStringList { QStringLiteral("verify_backup"), QStringLiteral("classify_file") }));
    QCOMPARE(summary.recent.first().maxAttempts, 5);
}

void AdminRecordsTest::aValueOfTheWrongTypeFailsTheRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    // QtTest requires each streamed value to have its column's type, so the plain literals are
    // converted to QString and QByteArray here.
    const auto row = [](const char *name, const char *record, const char *json) {
        QTest::newRow(name) << QString::fromLatin1(record) << QByteArray(json);
    };
    // Kept keys.
    row("backup status a number", "backup", R"({"status": 1})");
    row("backup warnings an object", "backup", R"({"warnings": {}})");
    row("incident workers a number", "incident", R"({"workers": 5})");
    row("audit count a text", "audit", R"({"by_action": {"login": "3"}})");
    row("audit by_action a list", "audit", R"({"by_action": [1]})");
    // A list skips elements that are not objects, but the list itself must be an array: an object
    // in its place fails the whole record.
    row("audit recent an object", "audit", R"({"recent": {}})");
    row("audit details a list", "audit", R"({"recent": [{"details": []}]})");
    row("outbox event attempts a text", "outbox", R"({"recent": [{"attempts": "2"}]})");
    row("worker diagnostics a list", "worker", R"({"diagnostics": []})");
    // One bad count deep inside a group is enough to fail the entire worker summary; a bool is not
    // taken as 0 or 1.
    row("group kinds value a bool", "worker",
        R"({"diagnostics": {"groups": [{"kinds": {"a": true}}]}})");
    row("storage root free_gb a text", "storage", R"({"analysis": {"roots": [{"free_gb": "1"}]}})");
    // Keys that are not kept are still checked.
    row("backup latest_id a number", "backup", R"({"latest_id": 5})");
    row("backup database a bool", "backup", R"({"database": true})");
    // Goes through the incident decoder, because the bundle is checked here as a nested object of
    // that record.
    row("bundle size_bytes a text", "incident", R"({"latest_bundle": {"size_bytes": "big"}})");
    row("bundle download a number", "bundle", R"({"download": 1})");
    row("audit actor level a text", "audit", R"({"recent": [{"actor": {"admin_level": "3"}}]})");
    row("audit created_at a number", "audit", R"({"recent": [{"created_at": 1}]})");
    row("outbox oldest age a text", "outbox", R"({"oldest_pending_age_seconds": "9"})");
    row("outbox event delivered a text", "outbox", R"({"recent": [{"delivered": "yes"}]})");
    row("outbox payload_keys a text", "outbox", R"({"recent": [{"payload_keys": "a"}]})");
    row("worker failed_total a text", "worker", R"({"diagnostics": {"failed_total": "x"}})");
    row("worker top kinds a text count", "worker",
        R"({"diagnostics": {"top_failed_kinds": {"a": "b"}}})");
    row("group sample ids an object", "worker",
        R"({"diagnostics": {"groups": [{"sample_task_ids": {}}]}})");
    row("task last_error a number", "worker", R"({"recent": [{"last_error": 5}]})");
}

void AdminRecordsTest::aValueOfTheWrongTypeFailsTheRecord()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    // An unknown record name yields an empty std::function, whose call throws
    // std::bad_function_call. That is not the expected type, so a misspelt name fails its row
    // instead of passing.
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError, decoders().value(record)(json));
}

// The tests need no windows, so a QCoreApplication is enough. The .moc include must follow the
// class, since Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(AdminRecordsTest)
#include "tst_admin_records.moc"
