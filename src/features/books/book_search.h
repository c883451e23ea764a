#pragma once

#include "features/books/books_store.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The state of one search panel: the typed query, the scope, the rows shown.
// Typing searches 260 ms after the last key, a scope switch at once; only the
// newest request may change the rows. Signed out, or when the service fails,
// the rows are built from what the client holds.
class BookSearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BooksStore *books READ books WRITE setBooks NOTIFY booksChanged REQUIRED)
    Q_PROPERTY(bool useInternet READ useInternet NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QVariantList shownResults READ shownResults NOTIFY changed)

public:
    static constexpr int debounceMs = 260;
    static constexpr int shownLimit = 4;

    explicit BookSearch(QObject *parent = nullptr);

    BooksStore *books() const { return m_books; }
    // Set once: the local rows for an empty query, then the first search.
    void setBooks(BooksStore *books);
    bool useInternet() const { return m_useInternet; }
    bool searching() const { return m_searching; }
    const QList<BookSearchHit> &results() const { return m_results; }
    QVariantList shownResults() const;
    int generation() const { return m_generation; }

    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void chooseScope(bool internet);
    void scheduleSearch(bool immediate = false);
    QCoro::Task<> runSearch();
    // The rows built without a request.
    QList<BookSearchHit> localResults(const QString &query, bool internet) const;

Q_SIGNALS:
    void booksChanged();
    void changed();

private:
    void show(QList<BookSearchHit> results);

    BooksStore *m_books = nullptr;
    QTimer m_debounce;
    QString m_query;
    bool m_useInternet = false;
    bool m_searching = false;
    int m_generation = 0;
    QList<BookSearchHit> m_results;
};
