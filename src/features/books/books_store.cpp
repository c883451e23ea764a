/*
 * Keeps the shown list of books and the reader's look, and changes books through the service. The
 * list starts with samples, takes the library that a fetch hands to showLibrary, and goes back to
 * samples on sign-out. Progress, offline mark and removal share one path: mayStart decides,
 * booksOperation fills in the common part, and runOperation gets the steps with the shared busy
 * flag and notice. The steps change the list only after the service has answered.
 */
#include "features/books/books_store.h"

#include <algorithm>

BooksStore::BooksStore(VeluntSession &session, AppearanceStore &appearance,
    const ExchangeStore &exchange, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_appearance(appearance)
    , m_exchange(exchange)
    , m_api(session.api())
{
    m_books.replaceAll(BookItem::samples());
}

QCoro::Task<VeluntStore::ShowContent> BooksStore::fetchPrimaryContent()
{
    return fetchItems<BookItem>(this, m_api.bookLibrary(),
        [this](QList<BookItem> library) { showLibrary(std::move(library)); });
}

void BooksStore::resetToSignedOut()
{
    m_books.replaceAll(BookItem::samples());
    notifyListeners();
}

void BooksStore::showLibrary(QList<BookItem> books)
{
    m_books.assign(std::move(books), [](const BookItem &book) { return book.id; });
    notifyListeners();
}

QVariantMap BooksStore::currentReaderSettings() const
{
    // The size goes as the integer the service stores, not as 18.0.
    return { { QStringLiteral("mode"), m_readerMode }, { QStringLiteral("theme"), m_readerTheme },
        { QStringLiteral("font_family"), m_readerFontFamily },
        { QStringLiteral("font_size"), 18 } };
}

void BooksStore::setReaderMode(const QString &mode)
{
    m_readerMode = mode;
    notifyListeners();
}

void BooksStore::setReaderFont(const QString &family)
{
    m_readerFontFamily = family;
    notifyListeners();
}

void BooksStore::setReaderTheme(const QString &theme)
{
    m_readerTheme = theme;
    notifyListeners();
    // Any other theme, such as the initial "system", leaves the application's palette as it is.
    if (theme == QLatin1String("night"))
        m_appearance.setPalette(Palette::moon());
    else if (theme == QLatin1String("light"))
        m_appearance.setPalette(Palette::cloudDay());
}

void BooksStore::_replaceBookItem(const BookItem &item)
{
    const QList<BookItem> &books = m_books.items();
    // Entries without an id never match, so an item without one cannot overwrite a sample.
    const auto found = std::find_if(books.begin(), books.end(),
        [&item](const BookItem &entry) { return entry.hasId() && entry.id == item.id; });
    // The distance from the beginning is the row: a match on the third entry replaces row 2.
    if (found != books.end())
        m_books.replace(found - books.begin(), item);
}

bool BooksStore::mayStart(const BookItem &item, const QString &signedOutNotice)
{
    // Busy is tested before the sign-in, so a second request leaves the notice of the running
    // operation in place.
    if (m_booksBusy || !item.hasId())
        return false;
    if (!m_session.signedIn()) {
        m_booksNotice = signedOutNotice;
        notifyListeners();
        return false;
    }
    return true;
}

Operation BooksStore::booksOperation(const QString &startNotice, const QString &failurePrefix) const
{
    Operation operation;
    operation.guard = OperationGuard::signedIn(m_session);
    operation.startNotice = startNotice;
    operation.failurePrefix = failurePrefix;
    operation.refusalsInWords = true;
    return operation;
}

QCoro::Task<> BooksStore::updateBookProgress(BookItem item, qint64 percent)
{
    if (!mayStart(item, QStringLiteral("Sign in to sync reading progress")))
        co_return;
    // 130 is sent as 100 with the position "progress:100", and -5 as 0.
    const qint64 clamped = std::clamp<qint64>(percent, 0, 100);
    const QString position = QStringLiteral("progress:") + QString::number(clamped);
    // Taken before the operation runs, so the request carries the settings as they were at the
    // call.
    const QVariantMap settings = currentReaderSettings();
    // The steps refer to locals of this coroutine, which live on because runOperation is awaited
    // below; run detached, they would outlive what they point to.
    const auto steps = [&]() -> QCoro::Task<> {
        _replaceBook(co_await whileAlive(
            this, m_api.updateBookProgress(item.id, position, clamped, settings)));
    };
    Operation save = booksOperation(
        QStringLiteral("Saving reading progress"), QStringLiteral("Progress failed: "));
    save.successNotice = QStringLiteral("Progress saved");
    co_await runOperation(*this, { &m_booksBusy, &m_booksNotice, nullptr }, std::move(save), steps);
}

QCoro::Task<> BooksStore::toggleBookOffline(BookItem item)
{
    if (!mayStart(item, QStringLiteral("Sign in to manage offline books")))
        co_return;
    const auto steps = [&]() -> QCoro::Task<> {
        const bool offline
            = co_await whileAlive(this, m_api.updateBookOffline(item.id, !item.offlineAvailable));
        _replaceBookItem(item.copyWith(offline));
        // Set here and not as a successNotice, because the wording depends on the service's answer
        // and not on what was asked for.
        m_booksNotice = offline ? QStringLiteral("Book marked offline")
                                : QStringLiteral("Offline mark removed");
    };
    Operation toggle
        = booksOperation(item.offlineAvailable ? QStringLiteral("Removing offline mark")
                                               : QStringLiteral("Marking as offline-ready"),
            QStringLiteral("Offline update failed: "));
    co_await runOperation(
        *this, { &m_booksBusy, &m_booksNotice, nullptr }, std::move(toggle), steps);
}

QCoro::Task<> BooksStore::removeBook(BookItem item)
{
    if (!mayStart(item, QStringLiteral("Sign in to manage library")))
        co_return;
    const auto steps = [&]() -> QCoro::Task<> {
        // The service goes first: when it refuses, the exception skips the loop and the rows stay.
        co_await whileAlive(this, m_api.removeBook(item.id));
        // Runs from the end because a removal moves the later rows up. With matches in rows 3 and
        // 4, going forward would remove row 3 and step over the other one.
        for (qsizetype row = m_books.size() - 1; row >= 0; --row) {
            if (m_books.at(row).hasId() && m_books.at(row).id == item.id)
                m_books.removeAt(row);
        }
    };
    Operation remove = booksOperation(
        QStringLiteral("Removing from library"), QStringLiteral("Remove failed: "));
    remove.successNotice = QStringLiteral("Removed from library");
    co_await runOperation(
        *this, { &m_booksBusy, &m_booksNotice, nullptr }, std::move(remove), steps);
}
