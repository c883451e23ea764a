#pragma once

#include "core/operation.h"
#include "core/primary_content.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/appearance/appearance_store.h"
#include "features/books/book_api.h"
#include "features/books/book_records.h"
#include "features/exchange/exchange_store.h"

#include <QtQml/qqmlregistration.h>

using BookListModel = RecordListModel<BookItem>;

// The book library and how the reader shows a book. Progress, the offline
// mark and removal run one at a time (booksBusy) and report through booksNotice.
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
    // The reader's night switch sets the whole application's palette.
    // The search's local rows read the exchange's feed.
    BooksStore(VeluntSession &session, AppearanceStore &appearance, const ExchangeStore &exchange,
        QObject *parent = nullptr);

    const BookListModel &books() const { return m_books; }
    VeluntSession &session() const { return m_session; }
    BookApi &api() { return m_api; }
    const ExchangeStore &exchange() const { return m_exchange; }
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

    // percent is clamped to 0..100 and sent with the reader settings.
    QCoro::Task<> updateBookProgress(BookItem item, qint64 percent);
    QCoro::Task<> toggleBookOffline(BookItem item);
    // The library entry only; its file stays in the cloud.
    QCoro::Task<> removeBook(BookItem item);

    Q_INVOKABLE QVariantMap currentReaderSettings() const;
    Q_INVOKABLE void setReaderMode(const QString &mode);
    Q_INVOKABLE void setReaderFont(const QString &family);
    // "night" gives the application the Moon palette, "light" Cloud Day.
    Q_INVOKABLE void setReaderTheme(const QString &theme);
    // The first entry with the item's id becomes the item; nothing when none has it.
    void _replaceBookItem(const BookItem &item);
    void _replaceBook(const VeluntBook &book) { _replaceBookItem(BookItem::fromApi(book)); }

    Q_INVOKABLE void startProgress(const BookItem &item, qint64 percent)
    {
        updateBookProgress(item, percent);
    }
    Q_INVOKABLE void startToggleOffline(const BookItem &item) { toggleBookOffline(item); }
    Q_INVOKABLE void startRemove(const BookItem &item) { removeBook(item); }

private:
    RecordListModelBase *booksModel() { return &m_books; }
    // Busy, or a sample book: nothing. Signed out: says so. Else true.
    bool mayStart(const BookItem &item, const QString &signedOutNotice);
    Operation booksOperation(const QString &startNotice, const QString &failurePrefix) const;

    VeluntSession &m_session;
    AppearanceStore &m_appearance;
    const ExchangeStore &m_exchange;
    BookApi m_api;
    BookListModel m_books { this };
    bool m_booksBusy = false;
    QString m_booksNotice;
    QString m_readerMode = QStringLiteral("pages");
    QString m_readerTheme = QStringLiteral("system");
    QString m_readerFontFamily = QStringLiteral("Comfortaa");
    // Const, so its property needs no change signal.
    const double m_readerFontSize = 18;
};
