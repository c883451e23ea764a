#include "features/books/books_store.h"

BooksStore::BooksStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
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
