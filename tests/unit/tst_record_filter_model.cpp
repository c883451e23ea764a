// A filtered look at a list follows the list row by row: what the list gains,
// loses or changes, and a new filter value, reach a view as inserts, removals
// and changes of its rows, never as a reset.
#include "core/record_filter_model.h"
#include "core/record_list_model.h"
#include "features/files/file_records.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

using Files = RecordListModel<DemoFile>;

// "a:book b:video": file a, a book, then b, a video; a name after a second
// colon ("a:book:draft") stands for a renamed file.
QList<DemoFile> files(const QString &spec)
{
    QList<DemoFile> list;
    for (const QString &item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        DemoFile file;
        file.id = parts.at(0);
        file.type = parts.at(1);
        file.name = parts.value(2, parts.at(0));
        list.append(file);
    }
    return list;
}

DemoFile file(const QString &spec)
{
    return files(spec).first();
}

// The ids of the rows the model shows, in order.
QString shown(const QAbstractItemModel &model)
{
    const int idRole = model.roleNames().key("id");
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(idRole).toString());
    return ids.join(QLatin1Char(' '));
}

// Counts what a view of the model would hear.
struct Heard
{
    explicit Heard(QAbstractItemModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
        , layout(&model, &QAbstractItemModel::layoutChanged)
    { }
    QSignalSpy inserted, removed, changed, reset, layout;
};

} // namespace

class RecordFilterModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsItsSourceRowByRow_data();
    void followsItsSourceRowByRow();
    void aNewValueKeepsTheRowsThatStillPass();
    void anUnknownRoleShowsNothingButAll();
};

void RecordFilterModelTest::followsItsSourceRowByRow_data()
{
    QTest::addColumn<std::function<void(Files &)>>("edit");
    QTest::addColumn<QString>("shownAfter");
    // What a view of the books hears: rows inserted, removed and changed.
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("changed");

    using Edit = std::function<void(Files &)>;
    // The list before every edit: "a:book b:video c:book d:photo".
    QTest::newRow("a book inserted at the top")
        << Edit([](Files &list) { list.insert(0, file(QStringLiteral("n:book"))); }) << "n a c" << 1
        << 0 << 0;
    QTest::newRow("a video inserted between books")
        << Edit([](Files &list) { list.insert(1, file(QStringLiteral("n:video"))); }) << "a c" << 0
        << 0 << 0;
    QTest::newRow("a book removed")
        << Edit([](Files &list) { list.removeAt(2); }) << "a" << 0 << 1 << 0;
    QTest::newRow("a video removed")
        << Edit([](Files &list) { list.removeAt(1); }) << "a c" << 0 << 0 << 0;
    QTest::newRow("a book renamed")
        << Edit([](Files &list) { list.replace(2, file(QStringLiteral("c:book:draft"))); }) << "a c"
        << 0 << 0 << 1;
    QTest::newRow("a video renamed")
        << Edit([](Files &list) { list.replace(1, file(QStringLiteral("b:video:cut"))); }) << "a c"
        << 0 << 0 << 0;
    QTest::newRow("a book becomes a video")
        << Edit([](Files &list) { list.replace(0, file(QStringLiteral("a:video"))); }) << "c" << 0
        << 1 << 0;
    QTest::newRow("a photo becomes a book")
        << Edit([](Files &list) { list.replace(3, file(QStringLiteral("d:book"))); }) << "a c d"
        << 1 << 0 << 0;
    QTest::newRow("a reload with one book more and one less") << Edit([](Files &list) {
        list.assign(files(QStringLiteral("m:book a:book b:video d:photo")), &DemoFile::idText);
    }) << "m a" << 1 << 1 << 0;
    QTest::newRow("the same reload again") << Edit([](Files &list) {
        list.assign(files(QStringLiteral("a:book b:video c:book d:photo")), &DemoFile::idText);
    }) << "a c" << 0 << 0 << 0;
    QTest::newRow("updated in place")
        << Edit([](Files &list) { list.update(2, [](DemoFile &entry) { entry.sizeBytes = 7; }); })
        << "a c" << 0 << 0 << 1;
}

void RecordFilterModelTest::followsItsSourceRowByRow()
{
    QFETCH(std::function<void(Files &)>, edit);
    QFETCH(QString, shownAfter);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, changed);

    Files list;
    list.assign(files(QStringLiteral("a:book b:video c:book d:photo")), &DemoFile::idText);
    RecordFilterModel books;
    books.setRoleName(QStringLiteral("type"));
    books.setValue(QStringLiteral("book"));
    books.setSourceModel(&list);
    QAbstractItemModelTester tester(&books, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shown(books), QStringLiteral("a c"));
    const QPersistentModelIndex firstBook = books.index(0, 0);
    QSignalSpy counted(&books, &RecordFilterModel::countChanged);
    const Heard heard(books);

    edit(list);
    QCOMPARE(shown(books), shownAfter);
    QCOMPARE(heard.inserted.size(), inserted);
    QCOMPARE(heard.removed.size(), removed);
    QCOMPARE(heard.changed.size(), changed);
    QCOMPARE(heard.reset.size(), 0);
    QCOMPARE(heard.layout.size(), 0);
    QCOMPARE(books.count(), books.rowCount());
    QCOMPARE(counted.isEmpty(), inserted == 0 && removed == 0);
    // A row that stays is the same row, wherever it now stands.
    if (shownAfter.split(QLatin1Char(' ')).contains(QLatin1String("a")))
        QCOMPARE(firstBook.data(books.roleNames().key("id")).toString(), QStringLiteral("a"));
}

// Choosing another kind takes out the rows that no longer pass and puts in
// those that now do; the rows of both kinds stay as they were.
void RecordFilterModelTest::aNewValueKeepsTheRowsThatStillPass()
{
    Files list;
    list.assign(files(QStringLiteral("a:book b:video c:book d:photo e:video")), &DemoFile::idText);
    RecordFilterModel filtered;
    filtered.setSourceModel(&list);
    filtered.setRoleName(QStringLiteral("type"));
    QAbstractItemModelTester tester(
        &filtered, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shown(filtered), QStringLiteral("a b c d e")); // "all" until told otherwise
    const Heard heard(filtered);
    QSignalSpy told(&filtered, &RecordFilterModel::filterChanged);

    filtered.setValue(QStringLiteral("video"));
    QCOMPARE(shown(filtered), QStringLiteral("b e"));
    const QPersistentModelIndex video = filtered.index(1, 0);
    filtered.setValue(QStringLiteral("all"));
    QCOMPARE(shown(filtered), QStringLiteral("a b c d e"));
    QCOMPARE(video.row(), 4);
    filtered.setValue(QStringLiteral("music"));
    QCOMPARE(shown(filtered), QString());
    filtered.setValue(QStringLiteral("video"));
    list.insert(0, file(QStringLiteral("n:video")));
    QCOMPARE(shown(filtered), QStringLiteral("n b e"));

    QCOMPARE(told.size(), 4);
    QCOMPARE(heard.reset.size(), 0);
    QCOMPARE(heard.layout.size(), 0);
    QVERIFY(heard.inserted.size() > 0 && heard.removed.size() > 0);
}

void RecordFilterModelTest::anUnknownRoleShowsNothingButAll()
{
    Files list;
    list.assign(files(QStringLiteral("a:book b:video")), &DemoFile::idText);
    RecordFilterModel filtered;
    filtered.setRoleName(QStringLiteral("colour"));
    filtered.setValue(QStringLiteral("book"));
    filtered.setSourceModel(&list);
    QCOMPARE(filtered.count(), 0);
    filtered.setValue(QStringLiteral("all"));
    QCOMPARE(filtered.count(), 2);
    // A value of another type is another value.
    filtered.setRoleName(QStringLiteral("sizeBytes"));
    filtered.setValue(QStringLiteral("zero"));
    QCOMPARE(filtered.count(), 0);
    filtered.setValue(0);
    QCOMPARE(filtered.count(), 2);
}

QTEST_MAIN(RecordFilterModelTest)
#include "tst_record_filter_model.moc"
