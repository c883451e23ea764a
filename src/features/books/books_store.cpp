#include "features/books/books_store.h"

BooksStore::BooksStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_books.replaceAll(BookItem::samples());
}

QCoro::Task<QList<BookItem>> BooksStore::fetchLibrary()
{
    co_return itemsFromApi<BookItem>(co_await m_api.bookLibrary());
}

void BooksStore::showLibrary(QList<BookItem> books)
{
    m_books.assign(std::move(books), [](const BookItem &book) { return book.id; });
    notifyListeners();
}
