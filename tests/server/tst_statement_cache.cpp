// The statements a thread's connection keeps for running again: as many as
// the bound at most, each answering what a fresh one would, also after a
// migration changed the schema under it and while a caller still reads rows
// of the same text, and without holding on to an old view of the database
// once its caller let go.
#include "storage/database.h"
#include "storage/statement_cache.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<AreaSchema> probeSchema { { QStringLiteral("probe"),
    { { .statements = { QStringLiteral("CREATE TABLE items (n INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO items (n) VALUES (1), (2), (3)") } } } } };

QList<qint64> column(QSqlQuery query)
{
    QList<qint64> values;
    while (query.next())
        values.append(query.value(0).toLongLong());
    return values;
}

} // namespace

class StatementCacheTest : public QObject
{
    Q_OBJECT

private:
    // A second connection to the same file, as another process would hold.
    QSqlQuery sideQuery()
    {
        QSqlDatabase side = QSqlDatabase::database(QStringLiteral("side"), false);
        if (!side.isValid()) {
            side = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
            side.setDatabaseName(m_dir.filePath(QStringLiteral("velunt-devserver.sqlite")));
            side.open();
        }
        return QSqlQuery(side);
    }

    const QString m_orderedItems = QStringLiteral("SELECT n FROM items ORDER BY n");
    QTemporaryDir m_dir;
    Database m_database;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_database.open(m_dir.path(), probeSchema, &error), qPrintable(error));
    }

    void keepsAtMostItsBoundAndAnswersRight()
    {
        for (int i = 0; i < 3 * StatementCache::defaultCapacity; ++i) {
            const QString sql = QStringLiteral("SELECT ? + %1").arg(i);
            QCOMPARE(m_database.scalar(sql, { 1000 }), 1000 + i);
            QCOMPARE(m_database.scalar(sql, { 2000 }), 2000 + i);
        }
        QCOMPARE(m_database.keptStatements(), StatementCache::defaultCapacity);
    }

    void aWrongCountOfValuesStillFails()
    {
        const QString sql = QStringLiteral("SELECT ? * 2");
        QCOMPARE(m_database.scalar(sql, { 21 }), 42);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_database.scalar(sql, {}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_database.scalar(sql, { 1, 2 }));
        QCOMPARE(m_database.scalar(sql, { 4 }), 8);
    }

    // As a migration changes it: on the connection that keeps the statements.
    void followsASchemaChange()
    {
        const QString everything = QStringLiteral("SELECT * FROM items ORDER BY n");
        QCOMPARE(m_database.first(everything)->count(), 1);
        QCOMPARE(m_database.first(everything)->count(), 1);
        m_database.exec(QStringLiteral("ALTER TABLE items ADD COLUMN label TEXT"
                                       " NOT NULL DEFAULT 'added'"));
        const std::optional<QSqlRecord> widened = m_database.first(everything);
        QCOMPARE(widened->count(), 2);
        QCOMPARE(widened->value(QStringLiteral("label")).toString(), QStringLiteral("added"));

        QCOMPARE(column(m_database.exec(m_orderedItems)), (QList<qint64> { 1, 2, 3 }));
        m_database.exec(QStringLiteral("CREATE TABLE swap (n INTEGER)"));
        m_database.exec(QStringLiteral("INSERT INTO swap (n) SELECT n * 10 FROM items"));
        m_database.exec(QStringLiteral("DROP TABLE items"));
        m_database.exec(QStringLiteral("ALTER TABLE swap RENAME TO items"));
        QCOMPARE(column(m_database.exec(m_orderedItems)), (QList<qint64> { 10, 20, 30 }));
        QCOMPARE(m_database.first(everything)->count(), 1);
    }

    void aTextStillBeingReadRunsOnItsOwn()
    {
        QSqlQuery outer = m_database.exec(m_orderedItems);
        QList<QList<qint64>> inner;
        QList<qint64> outerValues;
        while (outer.next()) {
            outerValues.append(outer.value(0).toLongLong());
            inner.append(column(m_database.exec(m_orderedItems)));
        }
        const QList<qint64> all = inner.value(0);
        QCOMPARE(all.size(), 3);
        QCOMPARE(outerValues, all);
        QCOMPARE(inner, (QList<QList<qint64>> { all, all, all }));
    }

    // A statement left in the middle of its rows would keep the database as
    // it was when it started: later reads would miss what others wrote since.
    void aStatementLetGoSeesLaterWrites()
    {
        {
            QSqlQuery unfinished = m_database.exec(m_orderedItems);
            QVERIFY(unfinished.next());
        }
        QVERIFY(sideQuery().exec(QStringLiteral("INSERT INTO items (n) VALUES (99)")));
        QCOMPARE(m_database.scalar(QStringLiteral("SELECT MAX(n) FROM items")), 99);
        // Nor does a reader of ours keep the log from being folded back.
        QSqlQuery checkpoint = sideQuery();
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0); // not kept busy
    }

    void cleanupTestCase()
    {
        m_database.closeThreadConnection();
        QSqlDatabase::removeDatabase(QStringLiteral("side"));
    }
};

QTEST_GUILESS_MAIN(StatementCacheTest)
#include "tst_statement_cache.moc"
