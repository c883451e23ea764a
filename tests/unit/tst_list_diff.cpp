// Reloads change a shown list row by row: the edits turn the old list into the
// new one, and a view sees inserts, removals and changes, never a reset.
#include "core/record_list_model.h"
#include "features/chats/chat_records.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// "a b2 c": messages a, b and c; a digit after the id stands for its text.
QList<DemoMessage> messages(const QString &spec)
{
    // Empty parts are skipped so that "" gives no messages at all; otherwise it would give one
    // message with an empty id. "a b2" gives id "a" with empty text, then id "b" with text "2".
    QList<DemoMessage> list;
    for (const QString &item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        DemoMessage message;
        message.id = item.left(1);
        message.text = item.mid(1);
        list.append(message);
    }
    return list;
}

// The key that pairs an old record with a new one: same id, same row, even when the text differs.
// It returns a reference into the message, so the result lives only as long as the message does.
const QString &idOf(const DemoMessage &message)
{
    return message.id;
}

} // namespace

class ListDiffTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsTurnOneListIntoTheOther_data();
    void editsTurnOneListIntoTheOther();
    void aChangedRecordSignalsOnlyTheRolesThatChanged();
};

// There is no column for moves: a moved record counts as one row removed and one inserted. In each
// row the old length minus removed plus inserted gives the new length, as in "repeated keys": 3 -
// 2 + 3 = 4.
void ListDiffTest::editsTurnOneListIntoTheOther_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Rows a view sees inserted, removed and changed.
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("changed");

    QTest::newRow("same") << "a b c"
                          << "a b c" << 0 << 0 << 0;
    QTest::newRow("one more at the end") << "a b c"
                                         << "a b c d" << 1 << 0 << 0;
    QTest::newRow("older ones loaded") << "c d"
                                       << "a b c d" << 2 << 0 << 0;
    QTest::newRow("one in the middle") << "a c"
                                       << "a b c" << 1 << 0 << 0;
    QTest::newRow("one deleted") << "a b c"
                                 << "a c" << 0 << 1 << 0;
    QTest::newRow("one edited") << "a b c"
                                << "a b2 c" << 0 << 0 << 1;
    QTest::newRow("unsent one stored") << "a b x"
                                       << "a b c x" << 1 << 0 << 0;
    QTest::newRow("moved to the end") << "a b c"
                                      << "b c a" << 1 << 1 << 0;
    // One of the three records can stay in place, so the other two are taken out and put back: two
    // removals and two insertions.
    QTest::newRow("reversed") << "a b c"
                              << "c b a" << 2 << 2 << 0;
    QTest::newRow("from empty") << ""
                                << "a b" << 2 << 0 << 0;
    QTest::newRow("to empty") << "a b"
                              << "" << 0 << 2 << 0;
    QTest::newRow("all new") << "a b"
                             << "c d" << 2 << 2 << 0;
    // Here a, c and e stay, b and d go, f and g arrive. Only c has a new text, so one row is
    // reported as changed.
    QTest::newRow("mixed") << "a b c d e"
                           << "a c2 f e g" << 2 << 2 << 1;
    // Keys that repeat (sample rows without ids, say) still give the new list.
    QTest::newRow("repeated keys") << "a a b"
                                   << "b a a a" << 3 << 2 << 0;
}

void ListDiffTest::editsTurnOneListIntoTheOther()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, changed);

    RecordListModel<DemoMessage> model;
    // The old list is loaded before the spy and the counters are connected, so signals from this
    // call don't enter the counts.
    model.replaceAll(messages(before));
    // The tester follows the model's signals and turns a breach of the model contract, such as a
    // row count that doesn't fit an insertion, into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    int insertedRows = 0;
    int removedRows = 0;
    int changedRows = 0;
    // Rows are counted, not signals, so it makes no difference whether neighbours arrive together.
    // Both ends are inclusive: first 0 and last 1 make 2 rows.
    connect(&model, &QAbstractItemModel::rowsInserted, this,
        [&](const QModelIndex &, int first, int last) { insertedRows += last - first + 1; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
        [&](const QModelIndex &, int first, int last) { removedRows += last - first + 1; });
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &first, const QModelIndex &last) {
            changedRows += last.row() - first.row() + 1;
        });
    // A view reading rows as they arrive sees each new record at its final row.
    const QList<DemoMessage> target = messages(after);
    // The check runs inside the signal because the final list alone can't show that a row was
    // wrong for a while. For "c d" to "a b c d", rows 0 and 1 must already hold a and b when the
    // insertion is announced.
    QStringList misplaced;
    connect(&model, &QAbstractItemModel::rowsInserted, this,
        [&](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row) {
                if (!(model.at(row) == target.at(row)))
                    misplaced.append(model.at(row).id);
            }
        });

    // The edits describe the way from the model's present items to the target, so the model must
    // not change between this call and applying them.
    const QList<ListEdit> edits = diffByKey(model.items(), target, idOf);
    const QList<DemoMessage> released = model.applyEdits(edits, target);

    QCOMPARE(model.items(), target);
    QCOMPARE(released, target);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(removedRows, removed);
    QCOMPARE(changedRows, changed);
    QCOMPARE(misplaced, QStringList());
}

// A view re-reads only what changed: the row's record and its changed fields.
void ListDiffTest::aChangedRecordSignalsOnlyTheRolesThatChanged()
{
    RecordListModel<DemoMessage> model;
    model.replaceAll(messages(QStringLiteral("a b c")));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QHash<int, QByteArray> names = model.roleNames();

    // Unlike the test above, this passes the whole new list and the key function in one call.
    // Record b keeps its id while its text goes from empty to "2".
    model.assign(messages(QStringLiteral("a b2 c")), idOf);

    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
    QStringList roles;
    // The third argument of dataChanged lists the changed roles. An empty list would mean that all
    // roles may have changed, and would fail the comparison below.
    for (int role : changes.first().at(2).value<QList<int>>())
        roles.append(QString::fromUtf8(names.value(role)));
    // Sorting keeps the test independent of the order in which the model lists its roles.
    roles.sort();
    // The role for the whole record is expected beside the changed field; the id role must be
    // absent because the id stayed the same.
    QCOMPARE(roles, QStringList({ QStringLiteral("modelData"), QStringLiteral("text") }));
    QCOMPARE(model.at(1).text, QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(ListDiffTest)
#include "tst_list_diff.moc"
