#include "features/exchange/exchange_store.h"

ExchangeStore::ExchangeStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_exchangeItems.replaceAll(ExchangeItem::samples());
}

QCoro::Task<VeluntStore::ShowContent> ExchangeStore::fetchPrimaryContent()
{
    return fetchItems<ExchangeItem>(this, m_api.exchangeFeed(),
        [this](QList<ExchangeItem> feed) { showFeed(std::move(feed)); });
}

void ExchangeStore::resetToSignedOut()
{
    m_exchangeItems.replaceAll(ExchangeItem::samples());
    notifyListeners();
}

void ExchangeStore::showFeed(QList<ExchangeItem> items)
{
    m_exchangeItems.assign(std::move(items), [](const ExchangeItem &item) { return item.id; });
    notifyListeners();
}
