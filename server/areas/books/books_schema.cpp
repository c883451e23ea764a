/*
 * Produces the SQL statements that create the books area's tables, indexes and triggers, grouped
 * into ordered steps. The last step adds full-text search: a catalogue table, three FTS5 indexes
 * that read their text from ordinary tables, triggers that pass on later changes to those tables,
 * and finally the catalogue's rows. The cloud_files and exchange_posts tables are used but not
 * created here, so they must exist before the steps that name them.
 */
#include "areas/books/books_area.h"

#include <QFile>

namespace {

// Each user's books with their reading progress.
QStringList libraries()
{
    // Deleting a user takes the books along through the foreign key. asset_id has no such key; the
    // trigger in the next step does that work. The index on owner and updated_at fits the query of
    // Books::libraryOf.
    return {
        QStringLiteral("CREATE TABLE books ("
                       " id TEXT PRIMARY KEY,"
                       " owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " asset_id TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " author TEXT NOT NULL DEFAULT '',"
                       " progress_percent INTEGER NOT NULL DEFAULT 0,"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " last_position TEXT NOT NULL DEFAULT '',"
                       " reader_settings TEXT NOT NULL DEFAULT '{}',"
                       " offline_available INTEGER NOT NULL DEFAULT 0,"
                       " updated_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX books_owner ON books(owner_id, updated_at)"),
    };
}

// A book goes with its cloud file; the other way round the file stays.
QStringList booksFollowTheirFiles()
{
    return {
        QStringLiteral("CREATE TRIGGER books_follow_files AFTER DELETE ON cloud_files BEGIN"
                       " DELETE FROM books WHERE asset_id = old.id; END"),
    };
}

QString searchIndex(const char *name, const char *columns, const char *table, const char *key)
{
    // With content set, FTS5 keeps only the index and fetches column text from the named table by
    // the key, so the columns here must exist there under the same names. The tokenizer folds
    // letter case and removes Latin diacritics.
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4',"
                          " tokenize='unicode61 remove_diacritics 2')")
        .arg(QLatin1String(name), QLatin1String(columns), QLatin1String(table), QLatin1String(key));
}

// Triggers that keep an external-content index in step with its table.
QStringList indexTriggers(
    const char *index, const char *table, const char *key, const QStringList &columns)
{
    const QString name = QLatin1String(index);
    const QString cols = columns.join(QStringLiteral(", "));
    QStringList oldValues, newValues;
    for (const QString &column : columns) {
        oldValues.append(QStringLiteral("old.") + column);
        newValues.append(QStringLiteral("new.") + column);
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.%3, %4);")
                               .arg(name, cols, QLatin1String(key), newValues.join(u", "));
    // FTS5 removes an entry through an insert into the column named after the index itself, and it
    // needs the very values that were indexed. For books this gives INSERT INTO books_search
    // (books_search, rowid, title, author) VALUES ('delete', old.rowid, old.title, old.author);
    const QString remove
        = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.%3, %4);")
              .arg(name, cols, QLatin1String(key), oldValues.join(u", "));
    const QString on = QLatin1String(table);
    // An update removes the old entry before inserting the new one, as both share a rowid. It
    // fires only when an indexed column is set, so progress updates on books leave the index
    // alone. The closing rebuild indexes rows that were in the table before the triggers existed.
    return {
        QStringLiteral("CREATE TRIGGER %1_insert AFTER INSERT ON %2 BEGIN %3 END")
            .arg(name, on, insert),
        QStringLiteral("CREATE TRIGGER %1_delete AFTER DELETE ON %2 BEGIN %3 END")
            .arg(name, on, remove),
        QStringLiteral("CREATE TRIGGER %1_update AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
            .arg(name, cols, on, remove, insert),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(name),
    };
}

QString sqlText(const QString &text)
{
    // Doubling the quotes keeps text inside its SQL literal: O'Neil becomes 'O''Neil'.
    QString quoted = text;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// The catalogue shipped with the server, as one INSERT of literal rows.
QString catalogueRows()
{
    QFile file(QStringLiteral(":/books/catalogue.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("SELECT RAISE(ABORT, 'the book catalogue is missing')");
    QStringList rows;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Comment lines and lines without exactly five fields are skipped, which covers the empty
        // piece after a final newline. At least one line must remain, since VALUES with nothing
        // after it is a syntax error.
        if (line.startsWith('#') || fields.size() != 5)
            continue;
        // The file's field order is the column order of the INSERT below. Fields a, en, 1900,
        // O'Neil and Title become ('a', 'en', 1900, 'O''Neil', 'Title'); a year that is not a
        // number becomes 0.
        rows.append(QStringLiteral("(%1, %2, %3, %4, %5)")
                        .arg(sqlText(fields[0]), sqlText(fields[1]))
                        .arg(fields[2].toInt())
                        .arg(sqlText(fields[3]), sqlText(fields[4])));
    }
    return QStringLiteral("INSERT INTO book_catalogue (source, language, year, author, title)"
                          " VALUES ")
        + rows.join(QStringLiteral(", "));
}

// Full-text indexes over the libraries, the exchange's cards and the shipped
// catalogue of public-domain works.
QStringList search()
{
    QStringList statements {
        QStringLiteral("CREATE TABLE book_catalogue ("
                       " id INTEGER PRIMARY KEY,"
                       " source TEXT NOT NULL,"
                       " language TEXT NOT NULL,"
                       " year INTEGER NOT NULL,"
                       " author TEXT NOT NULL,"
                       " title TEXT NOT NULL)"),
        searchIndex("books_search", "title, author", "books", "rowid"),
        searchIndex("book_exchange_search", "title, tags", "exchange_posts", "rowid"),
        searchIndex("book_catalogue_search", "title, author", "book_catalogue", "id"),
    };
    // The columns must be the ones given to searchIndex for the same index, or removals would not
    // match what was indexed.
    statements += indexTriggers(
        "books_search", "books", "rowid", { QStringLiteral("title"), QStringLiteral("author") });
    statements += indexTriggers("book_exchange_search", "exchange_posts", "rowid",
        { QStringLiteral("title"), QStringLiteral("tags") });
    statements += indexTriggers("book_catalogue_search", "book_catalogue", "id",
        { QStringLiteral("title"), QStringLiteral("author") });
    // Comes after the triggers, so the catalogue's insert trigger indexes each row as it goes in.
    statements.append(catalogueRows());
    return statements;
}

} // namespace

// The books' table.
AreaSchema booksSchema()
{
    // The order matters: the second and third steps name the books table that the first creates.
    return { QStringLiteral("books"),
        {
            { .sharedVersion = 1, .statements = libraries() },
            { .statements = booksFollowTheirFiles() },
            { .statements = search() },
        } };
}
