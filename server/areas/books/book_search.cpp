// The book search over the full-text indexes of the books schema. The user's
// words only ever reach SQLite as one bound parameter of quoted terms, so no
// text is read as FTS5 syntax and no length turns into an error.
#include "areas/books/books.h"

#include "storage/database.h"
#include "storage/row_json.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Only words that are kept count towards the sixteen; later ones are ignored.
constexpr qsizetype maxQueryWords = 16;
constexpr qsizetype maxWordLength = 64;

// Each word a quoted prefix, all of them required. Pieces without a letter or
// digit hold nothing to match and are left out, so a query of only those
// lists as an empty one does.
QString matchExpression(const QString &query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList terms;
    for (QString word : query.split(blanks, Qt::SkipEmptyParts)) {
        if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // Cut before the quotes are doubled, since a cut afterwards could split a pair and end the
        // quoted term early. As each term is a prefix, a shortened word still finds the full one.
        word.truncate(maxWordLength);
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // FTS5 requires all terms that stand side by side. The input Tom "Sawyer becomes "Tom"*
        // """Sawyer"*, where the doubled quote is plain text inside the term.
        terms.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
        if (terms.size() == maxQueryWords)
            break;
    }
    return terms.join(QLatin1Char(' '));
}

// The WHERE, ORDER BY and values of one source's query: the match and the
// language when given, else the newest rows.
struct Filter
{
    // Empty when neither a match nor a language is given, so callers must then leave out the AND
    // or WHERE in front of it. The values stand in the order of the question marks in it.
    QString where;
    QString order;
    QVariantList values;
};

// The index, table and newest texts go straight into the SQL, so they must be constants from this
// code; whatever the user typed goes into the values.
Filter filterFor(const char *index, const char *table, const QString &match,
    const QString &language, const char *newest)
{
    Filter filter;
    QStringList conditions;
    if (!match.isEmpty()) {
        conditions.append(QLatin1String(index) + QStringLiteral(" MATCH ?"));
        filter.values.append(match);
        // bm25 gives better matches lower numbers, so plain ascending order puts the best first. A
        // hit in the first indexed column weighs twice as much as one in the second, which makes
        // the column order of the index matter.
        filter.order = QStringLiteral("bm25(%1, 2.0, 1.0)").arg(QLatin1String(index));
    } else {
        filter.order = QLatin1String(newest);
    }
    if (!language.isEmpty()) {
        // A row of unknown language is not in another one, so it stays.
        conditions.append(
            QStringLiteral("%1.language IN (?, '', 'und')").arg(QLatin1String(table)));
        filter.values.append(language);
    }
    filter.where = conditions.join(QStringLiteral(" AND "));
    return filter;
}

// Years before the common era are stored as negative numbers: -800 reads "800 BCE".
QString yearText(qint64 year)
{
    return year < 0 ? QStringLiteral("%1 BCE").arg(-year) : QString::number(year);
}

// The members all three sources share, so a client can list mixed hits alike; library and exchange
// add their own member afterwards.
QJsonObject hit(const QSqlRecord &row, const QString &source, const QString &subtitle)
{
    using namespace RowJson;
    return { { QStringLiteral("id"), text(row, "id") }, { QStringLiteral("source"), source },
        { QStringLiteral("title"), text(row, "title") }, { QStringLiteral("subtitle"), subtitle },
        { QStringLiteral("language"), text(row, "language") } };
}

} // namespace

QJsonArray Books::search(const QString &ownerId, const BookQuery &query) const
{
    const QString match = matchExpression(query.text);
    // The catalogue is searched alone, and the owner plays no part in it.
    if (query.internet)
        return catalogueHits(match, query.language);
    // Library hits come first and exchange hits follow, each in its own order. They are not merged
    // by rank, since bm25 scores from different indexes cannot be compared. Each source has its
    // own limit, so up to twice maxHitsPerSource come back.
    QJsonArray hits = libraryHits(ownerId, match, query.language);
    for (const QJsonValue &card : exchangeHits(match, query.language))
        hits.append(card);
    return hits;
}

QJsonArray Books::libraryHits(
    const QString &ownerId, const QString &match, const QString &language) const
{
    Filter filter = filterFor(
        "books_search", "books", match, language, "books.updated_at DESC, books.rowid DESC");
    // The owner's question mark comes first in the WHERE below, so its value must go before the
    // match and the language.
    filter.values.prepend(ownerId);
    // The index is joined only when there is something to match, because MATCH and bm25 work on
    // the full-text table. Without a match the books table is listed directly, with rowid settling
    // equal update times.
    const QString sql
        = (match.isEmpty() ? QStringLiteral("SELECT books.* FROM books")
                           : QStringLiteral("SELECT books.* FROM books_search"
                                            " JOIN books ON books.rowid = books_search.rowid"))
        + QStringLiteral(" WHERE books.owner_id = ?")
        + (filter.where.isEmpty() ? QString() : QStringLiteral(" AND ") + filter.where)
        + QStringLiteral(" ORDER BY ") + filter.order
        + QStringLiteral(" LIMIT %1").arg(maxHitsPerSource);
    return RowJson::all(m_database.exec(sql, filter.values), [](const QSqlRecord &row) {
        QJsonObject book = hit(row, QStringLiteral("library"), RowJson::text(row, "author"));
        book.insert(QStringLiteral("progress_percent"), RowJson::integer(row, "progress_percent"));
        return book;
    });
}

QJsonArray Books::exchangeHits(const QString &match, const QString &language) const
{
    // No owner is bound here: posts of all users are searched, narrowed to those whose file type
    // is a book.
    const Filter filter = filterFor("book_exchange_search", "exchange_posts", match, language,
        "exchange_posts.created_at DESC, exchange_posts.rowid DESC");
    const QString sql
        = (match.isEmpty()
                  ? QStringLiteral("SELECT exchange_posts.* FROM exchange_posts")
                  : QStringLiteral("SELECT exchange_posts.* FROM book_exchange_search"
                                   " JOIN exchange_posts"
                                   " ON exchange_posts.rowid = book_exchange_search.rowid"))
        + QStringLiteral(" WHERE exchange_posts.file_type = 'book'")
        + (filter.where.isEmpty() ? QString() : QStringLiteral(" AND ") + filter.where)
        + QStringLiteral(" ORDER BY ") + filter.order
        + QStringLiteral(" LIMIT %1").arg(maxHitsPerSource);
    return RowJson::all(m_database.exec(sql, filter.values), [](const QSqlRecord &row) {
        QJsonObject card = hit(row, QStringLiteral("exchange"), QString());
        card.insert(QStringLiteral("likes"), RowJson::integer(row, "likes"));
        return card;
    });
}

QJsonArray Books::catalogueHits(const QString &match, const QString &language) const
{
    // Without a match the catalogue is listed by title, not by age as the other two sources are.
    const Filter filter = filterFor(
        "book_catalogue_search", "book_catalogue", match, language, "book_catalogue.title");
    // This query has no condition of its own, so the filter brings the WHERE itself. The index row
    // is tied to the catalogue's id, unlike the rowid joins above.
    const QString sql
        = (match.isEmpty() ? QStringLiteral("SELECT book_catalogue.* FROM book_catalogue")
                           : QStringLiteral("SELECT book_catalogue.* FROM book_catalogue_search"
                                            " JOIN book_catalogue"
                                            " ON book_catalogue.id = book_catalogue_search.rowid"))
        + (filter.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where)
        + QStringLiteral(" ORDER BY ") + filter.order
        + QStringLiteral(" LIMIT %1").arg(maxHitsPerSource);
    return RowJson::all(m_database.exec(sql, filter.values), [](const QSqlRecord &row) {
        // Author and year in one line, for example "Homer, 800 BCE".
        const QString subtitle = RowJson::text(row, "author") + QStringLiteral(", ")
            + yearText(RowJson::integer(row, "year"));
        return hit(row, RowJson::text(row, "source"), subtitle);
    });
}
