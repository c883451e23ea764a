#pragma once

#include "core/operation.h"
#include "core/primary_content.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/exchange/exchange_api.h"
#include "features/exchange/exchange_records.h"
#include "features/files/files_store.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

using ExchangeListModel = RecordListModel<ExchangeItem>;

// The public file exchange: its feed, and publishing, reacting and saving to
// the cloud, one at a time (exchangeBusy). Each reports through
// exchangeNotice and never lets an error escape.
class ExchangeStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(RecordListModelBase *exchangeItems READ exchangeModel CONSTANT)
    Q_PROPERTY(bool exchangeBusy READ exchangeBusy NOTIFY viewChanged)
    Q_PROPERTY(double exchangeProgress READ exchangeProgress NOTIFY viewChanged)
    Q_PROPERTY(QString exchangeNotice READ exchangeNotice NOTIFY viewChanged)

public:
    using Refresh = std::function<QCoro::Task<>()>;

    // A saved card's file joins files at the top of the cloud list.
    ExchangeStore(VeluntSession &session, FilesStore &files, QObject *parent = nullptr);
    // What brings every content list up to date after a publication or a save (silently).
    void setContentRefresh(Refresh refresh) { m_contentRefresh = std::move(refresh); }

    const ExchangeListModel &exchangeItems() const { return m_exchangeItems; }
    bool exchangeBusy() const { return m_exchangeBusy; }
    double exchangeProgress() const { return m_exchangeProgress; }
    QString exchangeNotice() const { return m_exchangeNotice; }

    QCoro::Task<ShowContent> fetchPrimaryContent() override;
    // The sample feed again.
    void resetToSignedOut() override;
    // The feed as the service lists it; cards that stay keep their place.
    void showFeed(QList<ExchangeItem> items);

    // Uploads the file, then publishes its card: the upload fills the progress
    // to 0.72, the card 0.82, the refresh after it 1.
    QCoro::Task<> publishExchangeFile(
        QString description, QString path, QStringList tags, QString title);
    // reaction: "like" or "dislike"; the card shows the counts the service answers.
    QCoro::Task<> reactExchangeItem(ExchangeItem item, QString reaction);
    QCoro::Task<> saveExchangeItemToCloud(ExchangeItem item);
    // Asks for one file with the native dialog; a chosen one is offered to
    // the publish sheet through publishFileChosen.
    QCoro::Task<> chooseFileToPublish();

    Q_INVOKABLE void setExchangeNotice(const QString &text);
    Q_INVOKABLE void startChooseFile() { chooseFileToPublish(); }
    Q_INVOKABLE void startPublish(const QString &description, const QString &path,
        const QStringList &tags, const QString &title)
    {
        publishExchangeFile(description, path, tags, title);
    }
    Q_INVOKABLE void startReaction(const ExchangeItem &item, const QString &reaction)
    {
        reactExchangeItem(item, reaction);
    }
    Q_INVOKABLE void startSave(const ExchangeItem &item) { saveExchangeItemToCloud(item); }
    // Files dropped on the exchange: the first local file goes to the publish
    // sheet, as a chosen one would. Signed out, the notice says to sign in.
    Q_INVOKABLE void offerDroppedFiles(const QList<QUrl> &urls);
    Q_INVOKABLE static bool hasLocalFile(const QList<QUrl> &urls);

    // The file name without folders and extension, trimmed: "My Book" for
    // ".../My Book.pdf"; a name that starts with its only full stop stays whole.
    Q_INVOKABLE static QString _pathTitle(const QString &path);
    // The same without trimming: the publish sheet's first title.
    Q_INVOKABLE static QString defaultPublishTitle(const QString &path);
    // The tags field: split at ",", trimmed, empty pieces dropped, the first 8.
    Q_INVOKABLE static QStringList parseTags(const QString &text);

Q_SIGNALS:
    // A file to publish was chosen or dropped; title is what the sheet starts with.
    void publishFileChosen(const QString &path, const QString &title);

private:
    RecordListModelBase *exchangeModel() { return &m_exchangeItems; }
    OperationStatus exchangeStatus()
    {
        return { &m_exchangeBusy, &m_exchangeNotice, &m_exchangeProgress };
    }
    Operation exchangeOperation(const QString &startNotice, const QString &failurePrefix) const;
    // Busy, or a card without an id: nothing. Signed out: says so. Else true.
    bool mayStart(const ExchangeItem *item, const QString &signedOutNotice);
    void setProgress(double fraction);

    VeluntSession &m_session;
    FilesStore &m_files;
    ExchangeApi m_api;
    Refresh m_contentRefresh;
    ExchangeListModel m_exchangeItems { this };
    bool m_exchangeBusy = false;
    double m_exchangeProgress = 0.0;
    QString m_exchangeNotice;
};
