#include "features/books/books_store.h"

BooksStore::BooksStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_books.replaceAll(BookItem::samples());
}

QCoro::Task<VeluntStore::ShowContent> BooksStore::fetchPrimaryContent()
{
    const QList<BookItem> library
        = itemsFromApi<BookItem>(co_await whileAlive(this, m_api.bookLibrary()));
    co_return [this, library] { showLibrary(library); };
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
