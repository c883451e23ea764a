// The audit trail's bounds, checked on the server's own storage in this
// process: tens of thousands of rows would take minutes through the routes.
// The table keeps its newest rows and none older than its age, details stay
// small whatever a caller hands in, and so does the summary built from them.
#include "app/server_areas.h"
#include "areas/admin/audit.h"
#include "storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

class AuditBoundsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void theTrailKeepsItsNewestRowsOnly();
    void rowsOlderThanTheAgeGo();
    void detailsAndTheSummaryStaySmall();

private:
    qint64 rows() const
    {
        return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_events"));
    }

    // Declared before the database because members are destroyed in reverse order: the database
    // object goes first, then the directory that holds its file.
    QTemporaryDir m_dataDir;
    Database m_database;
};

void AuditBoundsTest::initTestCase()
{
    QString error;
    QVERIFY2(m_database.open(m_dataDir.path(), areaSchemas(), &error), qPrintable(error));
}

// QTest calls this before each test function, so the row counts below start from an empty table.
void AuditBoundsTest::init()
{
    m_database.exec(QStringLiteral("DELETE FROM audit_events"));
}

void AuditBoundsTest::theTrailKeepsItsNewestRowsOnly()
{
    // Seven rows too many, with the targets 0 to maxRows + 6. Targets 0 to 6 have to go, and 7 is
    // the oldest one kept.
    const qint64 written = Audit::maxRows + 7;
    RequestWrites writes(m_database);
    for (qint64 index = 0; index < written; ++index)
        Audit::record(
            m_database, std::nullopt, QStringLiteral("test.bulk"), QString::number(index));
    writes.commit();

    QCOMPARE(rows(), Audit::maxRows);
    // Counts the rows with the given index as target, so 0 means dropped and 1 means kept. The
    // three checks take both sides of the cut and the newest row.
    const auto kept = [&](qint64 index) {
        return m_database.scalar(
            QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE target = ?"),
            { QString::number(index) });
    };
    QCOMPARE(kept(written - Audit::maxRows - 1), 0);
    QCOMPARE(kept(written - Audit::maxRows), 1);
    QCOMPARE(kept(written - 1), 1);
}

void AuditBoundsTest::rowsOlderThanTheAgeGo()
{
    const qint64 day = 24 * 60 * 60;
    // One row a day too old and one a day within the limit. They are inserted directly because the
    // age has to be set by hand; the id holds the age, so the old row can be looked up afterwards.
    for (const qint64 age : { Audit::maxAgeDays + 1, Audit::maxAgeDays - 1 }) {
        m_database.exec(QStringLiteral("INSERT INTO audit_events (id, action, created_at)"
                                       " VALUES (?, 'test.aged', ?)"),
            { QString::number(age), nowSeconds() - age * day });
    }
    // Recording an event is what clears out old rows: two aged rows and this one make three, and
    // two remain.
    Audit::record(m_database, std::nullopt, QStringLiteral("test.new"), QString());
    QCOMPARE(rows(), 2);
    QCOMPARE(m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE id = ?"),
                 { QString::number(Audit::maxAgeDays + 1) }),
        0);
}

void AuditBoundsTest::detailsAndTheSummaryStaySmall()
{
    QJsonObject large;
    for (int member = 0; member < 40; ++member)
        large.insert(QStringLiteral("member%1").arg(member, 2, 10, QLatin1Char('0')),
            QString(10000, QLatin1Char('x')));
    // Neither an object nor a list may be kept as a detail. QJsonObject sorts its keys, so these
    // names come before "member00" and are met first when the members are walked in order.
    large.insert(QStringLiteral("aaa_nested"), QJsonObject { { QStringLiteral("deep"), 1 } });
    large.insert(QStringLiteral("aab_list"), QJsonArray { 1, 2, 3 });
    // Five rows more than the summary lists, so the size check below sees the limit at work.
    for (int row = 0; row < Audit::recentLimit + 5; ++row)
        Audit::record(
            m_database, std::nullopt, QStringLiteral("test.large"), QString(10000, u'y'), large);

    const QByteArray summary = Audit::summaryJson(m_database);
    const QJsonObject answer = QJsonDocument::fromJson(summary).object();
    const QJsonArray recent = answer[QStringLiteral("recent")].toArray();
    QCOMPARE(recent.size(), Audit::recentLimit);
    const QJsonObject details = recent.first()[QStringLiteral("details")].toObject();
    QCOMPARE(details.size(), Audit::maxDetailMembers);
    QVERIFY(!details.contains(QStringLiteral("aaa_nested")));
    QVERIFY(!details.contains(QStringLiteral("aab_list")));
    // Each text handed in had 10000 characters, so a kept one must be cut to exactly the limit. A
    // value that is not text would give size 0 and fail.
    for (const QJsonValue &value : details)
        QCOMPARE(value.toString().size(), Audit::maxDetailText);
    QCOMPARE(recent.first()[QStringLiteral("target")].toString().size(), Audit::maxDetailText);
    // Twenty rows of the largest details there can be, and little else.
    QVERIFY2(summary.size() < 96 * 1024, QByteArray::number(summary.size()).constData());
}

QTEST_MAIN(AuditBoundsTest)
#include "tst_audit_bounds.moc"
