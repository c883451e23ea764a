#include "features/exchange/exchange_store.h"

ExchangeStore::ExchangeStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_exchangeItems.replaceAll(ExchangeItem::samples());
}

QCoro::Task<VeluntStore::ShowContent> ExchangeStore::fetchPrimaryContent()
{
    const QList<ExchangeItem> feed
        = itemsFromApi<ExchangeItem>(co_await whileAlive(this, m_api.exchangeFeed()));
    co_return [this, feed] { showFeed(feed); };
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
