#pragma once

#include "core/primary_content.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/exchange/exchange_api.h"
#include "features/exchange/exchange_records.h"

#include <QtQml/qqmlregistration.h>

using ExchangeListModel = RecordListModel<ExchangeItem>;

// The public file exchange: its feed and the progress of a publication.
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
    explicit ExchangeStore(VeluntSession &session, QObject *parent = nullptr);

    const ExchangeListModel &exchangeItems() const { return m_exchangeItems; }
    bool exchangeBusy() const { return m_exchangeBusy; }
    double exchangeProgress() const { return m_exchangeProgress; }
    QString exchangeNotice() const { return m_exchangeNotice; }

    QCoro::Task<ShowContent> fetchPrimaryContent() override;
    // The sample feed again.
    void resetToSignedOut() override;
    void showFeed(QList<ExchangeItem> items);

private:
    RecordListModelBase *exchangeModel() { return &m_exchangeItems; }

    ExchangeApi m_api;
    ExchangeListModel m_exchangeItems { this };
    bool m_exchangeBusy = false;
    double m_exchangeProgress = 0.0;
    QString m_exchangeNotice;
};
