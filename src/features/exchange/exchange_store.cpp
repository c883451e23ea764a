#include "features/exchange/exchange_store.h"

ExchangeStore::ExchangeStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_exchangeItems.replaceAll(ExchangeItem::samples());
}

QCoro::Task<QList<ExchangeItem>> ExchangeStore::fetchFeed()
{
    co_return itemsFromApi<ExchangeItem>(co_await m_api.exchangeFeed());
}

void ExchangeStore::showFeed(QList<ExchangeItem> items)
{
    m_exchangeItems.assign(std::move(items), [](const ExchangeItem &item) { return item.id; });
    notifyListeners();
}
