/*
 * Runs the searches of one panel and decides which rows it holds. The triggers end in runSearch:
 * typing by way of the debounce timer, a scope switch directly, and setBooks once the store is
 * known. runSearch copies the query and scope, asks the service if the session is signed in, and
 * hands the outcome to show, which swaps the rows and clears the searching flag. A counter raised
 * at each start lets a late answer be recognised and dropped. Nothing is searched until setBooks
 * has supplied the store.
 */
#include "features/books/book_search.h"

#include "core/while_alive.h"

namespace {

BookSearchHit webRow(const QString &title, const QString &subtitle, const QString &icon)
{
    return { title, subtitle, QStringLiteral("WEB"), icon };
}

QList<BookSearchHit> internetRows(const QString &shown)
{
    return {
        webRow(QStringLiteral("Open Library: ") + shown,
            QStringLiteral("Adapter-ready online search result"), QStringLiteral("public")),
        webRow(QStringLiteral("Internet Archive: ") + shown,
            QStringLiteral("Public-domain and user-published catalog connector"),
            QStringLiteral("inventory_2")),
        webRow(QStringLiteral("Publisher metadata: ") + shown,
            QStringLiteral("Future provider slot for licensed book stores"),
            QStringLiteral("storefront")),
    };
}

// The needle must already be in lower case, as only the texts are lowered here. An empty needle is
// contained in every text, so an empty query lists all the books.
bool anyContains(const QStringList &texts, const QString &needle)
{
    return std::any_of(texts.begin(), texts.end(),
        [&needle](const QString &text) { return text.toLower().contains(needle); });
}

} // namespace

BookSearch::BookSearch(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the wait after the last key is
    // 260 ms, never less.
    m_debounce.setTimerType(Qt::PreciseTimer);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { runSearch(); });
}

void BookSearch::setBooks(BooksStore *books)
{
    // The first store stays for the life of the object; a later one, or null, is ignored without a
    // signal.
    if (m_books || !books)
        return;
    m_books = books;
    Q_EMIT booksChanged();
    show(localResults(QString(), m_useInternet));
    runSearch();
}

QVariantList BookSearch::shownResults() const
{
    QVariantList rows;
    for (const BookSearchHit &hit :
        m_results.first(std::min<qsizetype>(shownLimit, m_results.size())))
        rows.append(QVariant::fromValue(hit));
    return rows;
}

void BookSearch::setQuery(const QString &text)
{
    // The shown rows stay as they are until the search starts; no signal is sent for the text
    // itself.
    m_query = text;
    scheduleSearch();
}

void BookSearch::chooseScope(bool internet)
{
    m_useInternet = internet;
    Q_EMIT changed();
    scheduleSearch(true);
}

void BookSearch::scheduleSearch(bool immediate)
{
    // Stopping first drops a pending typed search, so a scope switch is not followed by a second,
    // identical one. Otherwise the wait starts afresh: keys at 0, 100 and 200 ms lead to one
    // search at about 460 ms.
    m_debounce.stop();
    if (immediate)
        runSearch();
    else
        m_debounce.start();
}

void BookSearch::show(QList<BookSearchHit> results)
{
    m_results = std::move(results);
    m_searching = false;
    Q_EMIT changed();
}

QCoro::Task<> BookSearch::runSearch()
{
    if (!m_books)
        co_return;
    // Raised before the sign-in check, so that rows built locally also outdate a request still
    // under way.
    const int generation = ++m_generation;
    // Query and scope are copied because the members may change while the request is awaited; the
    // fallback rows must match what was asked.
    const QString text = m_query;
    const bool internet = m_useInternet;
    VeluntSession &session = m_books->session();
    if (!session.signedIn()) {
        show(localResults(text, internet));
        co_return;
    }
    m_searching = true;
    Q_EMIT changed();
    QList<BookSearchHit> rows;
    bool answered = false;
    try {
        const QList<VeluntBookSearchHit> hits = co_await whileAlive(this,
            m_books->api().searchBooks(session.language(), text,
                internet ? QStringLiteral("internet") : QStringLiteral("velunt")));
        for (const VeluntBookSearchHit &hit : hits)
            rows.append(BookSearchHit::fromApi(hit));
        // Set last, so it tells a successful answer without hits, which shows an empty list, from
        // a failure, which shows the local rows.
        answered = true;
    } catch (...) {
        // A failed search shows the local rows instead; the failure itself is not shown.
    }
    // If search 2 starts while search 1 waits, the counter is 2 when answer 1 arrives. It returns
    // without touching the rows or the searching flag, which now belong to search 2.
    if (generation != m_generation)
        co_return;
    show(answered ? std::move(rows) : localResults(text, internet));
}

QList<BookSearchHit> BookSearch::localResults(const QString &query, bool internet) const
{
    // Matching uses the trimmed, lowered text, while the internet rows repeat the trimmed text
    // with its capitals kept.
    const QString needle = query.trimmed().toLower();
    if (internet)
        return internetRows(needle.isEmpty() ? QStringLiteral("Velunt books") : query.trimmed());
    QList<BookSearchHit> rows;
    if (!m_books)
        return rows;
    // Library books go before the Exchange cards, and shownResults cuts the list at four, so four
    // matching books leave no card visible.
    for (const BookItem &book : m_books->books().items()) {
        if (anyContains({ book.title, book.author }, needle))
            rows.append({ book.title,
                // Without an author the line starts at the progress, not at a dot.
                (book.author.isEmpty() ? QString() : book.author + QStringLiteral(" • "))
                    + QString::number(book.progressPercent) + QStringLiteral("% read"),
                QStringLiteral("LIB"), QStringLiteral("auto_stories") });
    }
    for (const ExchangeItem &card : m_books->exchange().exchangeItems().items()) {
        // Cards of other file types are skipped. The title is added to a copy of the tags, so a
        // match in either is enough.
        if (card.fileType == QLatin1String("book")
            && anyContains(QStringList(card.tags) << card.title, needle))
            rows.append({ card.title,
                QString::number(card.likes) + QStringLiteral(" likes • published in Exchange"),
                QStringLiteral("PUB"), QStringLiteral("cloud_download") });
    }
    return rows;
}
