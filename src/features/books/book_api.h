#pragma once

#include "features/books/book_records.h"
#include "services/velunt_api.h"

#include <QVariantMap>

// The library and search endpoints. Holds the transport by reference: keep it
// alive while its requests run.
class BookApi
{
public:
    explicit BookApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntBook>> bookLibrary();
    QCoro::Task<> removeBook(QString id);
    // True only when the answer's "offline_available" is JSON true.
    QCoro::Task<bool> updateBookOffline(QString id, bool offline);
    // The book the service answers; when the answer names another book (or
    // none), the library's copy, else the book as sent, titled "Book".
    QCoro::Task<VeluntBook> updateBookProgress(
        QString id, QString lastPosition, qint64 percent, QVariantMap settings);
    // The query goes even when empty; language only when non-empty.
    QCoro::Task<QList<VeluntBookSearchHit>> searchBooks(
        QString language, QString query, QString scope);

    static QString searchPath(const QString &language, const QString &query, const QString &scope);

private:
    VeluntApi &m_api;
};
