// Data folders made before each area kept its own schema version open, keep
// their rows and end with the schema a fresh folder gets, which holds what
// the releases made as they made it. The old folders are
// made here with the statements the releases ran (data/released-server-schema.sql),
// one shared version after another, as the servers of that time left them.
#include "app/server_areas.h"
#include "engine/secrets.h"
#include "server/server_client.h"
#include "storage/database.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Must be the name the server's storage uses inside a data folder. SQLite creates a missing file
// on opening, so with another name the old folders would be built in a file that the migration
// never looks at.
const QString databaseFile = QStringLiteral("velunt-devserver.sqlite");

// The released statements, one list per shared version.
QList<QStringList> releasedVersions()
{
    QFile file(QStringLiteral(VELUNT_TEST_DATA_DIR "/released-server-schema.sql"));
    // Ends the whole run, because an empty list would leave the loops over versions with nothing
    // to check.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the released schema is missing");
    QList<QStringList> versions;
    // A "-- version " line opens a new list, other comment lines and empty ones are skipped, and
    // any other line is one whole statement. So "-- version 1", "CREATE TABLE a (x);", "-- version
    // 2" gives two lists, the first with one statement and the second empty. The file needs a
    // version line before its first statement, as last() has no list to return until then. Version
    // n ends up at index n - 1.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("-- version ")))
            versions.append(QStringList());
        else if (!line.startsWith(QLatin1String("--")) && !line.isEmpty())
            versions.last().append(line.chopped(1)); // each statement ends with ";"
    }
    return versions;
}

// A row of each kind the versions up to `version` brought, in their tables.
QStringList rowsUpTo(int version)
{
    // The users row must stay first and keep its %1: the sign-in test puts a real password hash
    // there through first(). The other tests insert the text %1 as it is, since they never sign
    // in.
    QStringList rows { QStringLiteral(
                           "INSERT INTO users (id, email, password_hash, language, created_at)"
                           " VALUES ('u1', 'old@migration.test', '%1', 'en', 1)"),
        QStringLiteral("INSERT INTO books (id, owner_id, asset_id, title, updated_at)"
                       " VALUES ('b1', 'u1', 'a1', 'Kept', 1)") };
    // Tables that a version does not have yet must get no row, or the insert would fail. Version 1
    // gives two rows, versions 2 and 3 give four, and version 4 gives five.
    if (version >= 2)
        rows << QStringLiteral("INSERT INTO chats (id, kind, title, created_at)"
                               " VALUES ('c1', 'group', 'Old chat', 1)")
             << QStringLiteral("INSERT INTO chat_members (chat_id, user_id, joined_at)"
                               " VALUES ('c1', 'u1', 1)");
    if (version >= 4)
        rows << QStringLiteral("INSERT INTO security_events (id, user_id, event_type, severity,"
                               " seq, created_at) VALUES ('e1', 'u1', 'sign_in', 'info', 1, 1)");
    return rows;
}

// Runs statements on the folder's database through a connection of its own, as
// the released servers did: each shared version in one transaction with its number.
class RawDatabase
{
public:
    // Qt replaces a connection that is added again under the same name, so the counter gives each
    // object a name of its own. The local QSqlDatabase handle is gone when the constructor ends,
    // and later calls look the connection up by name.
    explicit RawDatabase(const QString &dataDir)
        : m_name(QStringLiteral("raw-%1").arg(++s_connections))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(dataDir + QLatin1Char('/') + databaseFile);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(dataDir));
    }
    // Qt requires that no query or handle still uses a connection when it is removed. That is why
    // run() and rows() keep theirs local and return plain values.
    ~RawDatabase() { QSqlDatabase::removeDatabase(m_name); }

    bool run(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (query.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }

    // Gives each row as its columns joined with "|", so the values can be compared as text. NULL
    // and empty text look the same: a row of 'x', 0 and NULL becomes "x|0|". A failed query is
    // logged and gives an empty list, which differs from the one row "0" of a count that found
    // nothing.
    QStringList rows(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        QStringList rows;
        if (!query.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns.append(query.value(i).toString());
            rows.append(columns.join(QLatin1Char('|')));
        }
        return rows;
    }

    // Every table and index with the statement that makes it now, the table of
    // the areas' versions left out.
    QStringList schema()
    {
        // The fixed order lets two schemas be compared as lists. An index carries the name of its
        // table in tbl_name, so the filter drops the indexes of schema_versions as well. The sql
        // column is the stored text of the statement, so even a difference in spacing counts.
        return rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master"
                                   " WHERE tbl_name <> 'schema_versions' ORDER BY type, name"));
    }

private:
    static inline int s_connections = 0;
    QString m_name;
};

// Builds the folder version by version and adds the rows last, so they are inserted into the
// schema of the wanted version. The version may not exceed the number of released ones, as it is
// used as an index. The connection closes on return, before anything else opens the folder.
bool makeReleasedFolder(const QString &dataDir, int version, const QStringList &rows = {})
{
    RawDatabase database(dataDir);
    const QList<QStringList> released = releasedVersions();
    for (int applied = 1; applied <= version; ++applied) {
        if (!database.run(QStringLiteral("BEGIN")))
            return false;
        for (const QString &statement : released[applied - 1]) {
            if (!database.run(statement))
                return false;
        }
        // SQLite keeps user_version in the database file and changes it within the transaction, so
        // the number and the tables it stands for are committed together. After a failure the open
        // transaction is rolled back when the connection closes.
        if (!database.run(QStringLiteral("PRAGMA user_version = %1").arg(applied))
            || !database.run(QStringLiteral("COMMIT")))
            return false;
    }
    for (const QString &row : rows) {
        if (!database.run(row))
            return false;
    }
    return true;
}

// An area's version is the number of its steps: an area "books" with three steps gives "books|3",
// the form in which rows() returns the area and version columns. The list is sorted because the
// query it is compared with orders by area, while the schemas may come in another order.
QStringList versionsOf(const QList<AreaSchema> &schemas)
{
    QStringList versions;
    for (const AreaSchema &schema : schemas)
        versions.append(schema.area + QLatin1Char('|') + QString::number(schema.steps.size()));
    versions.sort();
    return versions;
}

// Opening is what brings the folder up to the given schemas. The Database is local and gone on
// return, so a test can then look at the file through a RawDatabase, or open it again as a
// restarted server would.
bool openWith(const QString &dataDir, const QList<AreaSchema> &schemas)
{
    Database database;
    QString error;
    if (database.open(dataDir, schemas, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

} // namespace

// The first slot records two reference schemas, one from the released statements and one from
// opening an empty folder, and the tests measure their own temporary folders against them. The
// last test goes through a running server instead of opening the storage directly.
class SchemaMigrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aFreshFolderGetsTheReleasedSchema();
    void releasedFoldersOpenAndKeepTheirRows_data();
    void releasedFoldersOpenAndKeepTheirRows();
    void aNewStepOfAnAreaRunsOnceOnEveryFolder();
    void theServerSignsInAnAccountOfAReleasedFolder();

private:
    // What the released statements alone make. A fresh folder must contain all of it but may hold
    // more.
    QStringList m_releasedSchema;
    // What opening an empty folder makes, including steps added since the releases. A migrated
    // folder must match it exactly.
    QStringList m_freshSchema;
};

void SchemaMigrationTest::initTestCase()
{
    QTemporaryDir released;
    QVERIFY(makeReleasedFolder(released.path(), releasedVersions().size()));
    m_releasedSchema = RawDatabase(released.path()).schema();
    // Guards the loop over this list in the next test, which would pass without checking anything
    // if the list were empty.
    QVERIFY(m_releasedSchema.size() > 20);
    QTemporaryDir fresh;
    QVERIFY(openWith(fresh.path(), areaSchemas()));
    m_freshSchema = RawDatabase(fresh.path()).schema();
}

void SchemaMigrationTest::aFreshFolderGetsTheReleasedSchema()
{
    QTemporaryDir fresh;
    QVERIFY(openWith(fresh.path(), areaSchemas()));
    RawDatabase database(fresh.path());
    // Steps after the releases add to what they made, which stays as it was.
    const QStringList schema = database.schema();
    // Checks for containment, not equality, and names the first entry that is missing or whose
    // statement reads differently.
    for (const QString &released : std::as_const(m_releasedSchema))
        QVERIFY2(schema.contains(released), qPrintable(released));
    QCOMPARE(
        database.rows(QStringLiteral("SELECT area, version FROM schema_versions ORDER BY area")),
        versionsOf(areaSchemas()));
    // A server from before the areas' versions still opens the folder as its own.
    QCOMPARE(
        database.rows(QStringLiteral("PRAGMA user_version")), QStringList { QStringLiteral("4") });
}

void SchemaMigrationTest::releasedFoldersOpenAndKeepTheirRows_data()
{
    QTest::addColumn<int>("version");
    // The rows follow the versions found in the data file, so each released version is tried as a
    // starting point.
    for (int version = 1; version <= releasedVersions().size(); ++version)
        QTest::addRow("shared version %d", version) << version;
}

void SchemaMigrationTest::releasedFoldersOpenAndKeepTheirRows()
{
    QFETCH(int, version);
    QTemporaryDir folder;
    const QStringList rows = rowsUpTo(version);
    QVERIFY(makeReleasedFolder(folder.path(), version, rows));
    QVERIFY(openWith(folder.path(), areaSchemas()));
    QVERIFY(openWith(folder.path(), areaSchemas())); // and again: nothing left to run

    RawDatabase database(folder.path());
    // Equality in both directions: a folder that began at version 1 may neither lack a table or
    // index nor keep one that a fresh folder does not have.
    QCOMPARE(database.schema(), m_freshSchema);
    QCOMPARE(
        database.rows(QStringLiteral("SELECT area, version FROM schema_versions ORDER BY area")),
        versionsOf(areaSchemas()));
    // The shared number ends at 4 from any starting point, so a folder made at version 1 is raised
    // through the later shared versions too.
    QCOMPARE(
        database.rows(QStringLiteral("PRAGMA user_version")), QStringList { QStringLiteral("4") });
    // The rows are all there, with the defaults of the columns later versions added.
    QCOMPARE(database.rows(QStringLiteral("SELECT email, totp_last_step, totp_pending_secret"
                                          " FROM users")),
        QStringList { QStringLiteral("old@migration.test|0|") });
    QCOMPARE(database.rows(QStringLiteral("SELECT title FROM books")),
        QStringList { QStringLiteral("Kept") });
    // A folder from version 1 had no such table, so its count of 0 also shows that the migration
    // made it. Had the table been missing, the query would have returned no row at all.
    QCOMPARE(database.rows(QStringLiteral("SELECT COUNT(*) FROM chat_members")),
        QStringList { QString::number(version >= 2 ? 1 : 0) });
    QCOMPARE(database.rows(QStringLiteral("SELECT COUNT(*) FROM security_events")),
        QStringList { QString::number(version >= 4 ? 1 : 0) });
}

void SchemaMigrationTest::aNewStepOfAnAreaRunsOnceOnEveryFolder()
{
    // A changed copy of the real schemas stands in for a later server that has one more step in
    // the books area. The unchanged list from areaSchemas() plays the server before it.
    QList<AreaSchema> schemas = areaSchemas();
    qsizetype booksSteps = 0;
    for (AreaSchema &schema : schemas) {
        if (schema.area == QLatin1String("books")) {
            schema.steps.append({ .statements
                = { QStringLiteral("CREATE TABLE book_marks (book_id TEXT NOT NULL, at TEXT)") } });
            // Counted after the append, so the new step is included: with two steps before, the
            // version expected below is 3.
            booksSteps = schema.steps.size();
        }
    }
    QTemporaryDir released;
    QTemporaryDir fresh;
    QVERIFY(makeReleasedFolder(released.path(), releasedVersions().size()));
    for (const QString &folder : { released.path(), fresh.path() }) {
        // The first open leaves the folder without the new step, whether it was released or empty,
        // so the next open has exactly that step to run.
        QVERIFY(openWith(folder, areaSchemas()));
        // Had the step run twice, its CREATE TABLE would fail the second open.
        QVERIFY(openWith(folder, schemas));
        QVERIFY(openWith(folder, schemas));
        RawDatabase database(folder);
        QCOMPARE(database.rows(QStringLiteral("SELECT version FROM schema_versions"
                                              " WHERE area = 'books'")),
            QStringList { QString::number(booksSteps) });
        QCOMPARE(database.rows(QStringLiteral("SELECT name FROM sqlite_master"
                                              " WHERE name = 'book_marks'")),
            QStringList { QStringLiteral("book_marks") });
        // Steps of an area are counted in schema_versions alone and leave the shared number where
        // it was.
        QCOMPARE(database.rows(QStringLiteral("PRAGMA user_version")),
            QStringList { QStringLiteral("4") });
    }
}

void SchemaMigrationTest::theServerSignsInAnAccountOfAReleasedFolder()
{
    DevServerProcess server;
    const QString password = randomPassword();
    // The folder is filled before the server starts, because the start is what opens and migrates
    // it. The hash comes from the same Secrets code the project provides, put in place of the %1
    // in the users row.
    QStringList rows = rowsUpTo(releasedVersions().size());
    rows.first() = rows.first().arg(Secrets::hashPassword(password));
    QVERIFY(makeReleasedFolder(server.dataDir(), releasedVersions().size(), rows));
    QVERIFY2(server.start(), qPrintable(server.output()));

    ApiClient api;
    api.setBaseUrl(server.baseUrl());
    const Reply signedIn = api.login(QStringLiteral("old@migration.test"), password);
    QCOMPARE(signedIn.status, 200);
    const QString token = signedIn.object().value(QStringLiteral("access_token")).toString();
    // The id is the one written by the insert, which shows that the sign-in reached the old row
    // and not a new account.
    QCOMPARE(api.get(QStringLiteral("/auth/me"), token).object().value(QStringLiteral("id")),
        QJsonValue(QStringLiteral("u1")));
    QStringList chats;
    for (const QJsonValue &chat : api.get(QStringLiteral("/chats"), token).array())
        chats.append(chat.toObject().value(QStringLiteral("title")).toString());
    // The whole list is compared, so the old membership must still lead to its chat and no other
    // chat may appear.
    QCOMPARE(chats, QStringList { QStringLiteral("Old chat") });
}

QTEST_MAIN(SchemaMigrationTest)
#include "tst_schema_migration.moc"
