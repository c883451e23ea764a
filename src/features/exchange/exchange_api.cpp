// The exchange endpoints.
#include "features/exchange/exchange_api.h"

#include "services/json_decode.h"

QCoro::Task<QList<VeluntExchangePost>> ExchangeApi::exchangeFeed()
{
    // The request is awaited first; its list is then decoded into posts.
    co_return VeluntJson::decodeList<VeluntExchangePost>(
        co_await m_api.getList(QStringLiteral("/exchange")));
}
