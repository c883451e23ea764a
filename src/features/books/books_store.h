#pragma once

#include "core/primary_content.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/books/book_api.h"
#include "features/books/book_records.h"

#include <QtQml/qqmlregistration.h>

using BookListModel = RecordListModel<BookItem>;

// The book library and how the reader shows a book.
class BooksStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(RecordListModelBase *books READ booksModel CONSTANT)
    Q_PROPERTY(bool booksBusy READ booksBusy NOTIFY viewChanged)
    Q_PROPERTY(QString booksNotice READ booksNotice NOTIFY viewChanged)
    Q_PROPERTY(QString readerMode READ readerMode NOTIFY viewChanged)
    Q_PROPERTY(QString readerTheme READ readerTheme NOTIFY viewChanged)
    Q_PROPERTY(QString readerFontFamily READ readerFontFamily NOTIFY viewChanged)
    Q_PROPERTY(double readerFontSize READ readerFontSize CONSTANT)

public:
    explicit BooksStore(VeluntSession &session, QObject *parent = nullptr);

    const BookListModel &books() const { return m_books; }
    bool booksBusy() const { return m_booksBusy; }
    QString booksNotice() const { return m_booksNotice; }
    QString readerMode() const { return m_readerMode; }
    QString readerTheme() const { return m_readerTheme; }
    QString readerFontFamily() const { return m_readerFontFamily; }
    double readerFontSize() const { return m_readerFontSize; }

    QCoro::Task<ShowContent> fetchPrimaryContent() override;
    // The sample library again.
    void resetToSignedOut() override;
    void showLibrary(QList<BookItem> books);

private:
    RecordListModelBase *booksModel() { return &m_books; }

    BookApi m_api;
    BookListModel m_books { this };
    bool m_booksBusy = false;
    QString m_booksNotice;
    QString m_readerMode = QStringLiteral("pages");
    QString m_readerTheme = QStringLiteral("system");
    QString m_readerFontFamily = QStringLiteral("Comfortaa");
    const double m_readerFontSize = 18;
};
